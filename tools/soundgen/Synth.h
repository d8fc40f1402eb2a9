// Synthesis kit of the build-time sound generator: oscillators, filters, envelopes, a plucked
// string and seeded noise, all deterministic so every build writes the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundgen {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

std::size_t samplesFor(double seconds);
double midiToHz(double midi);

// xorshift64*: the same sequence on every platform, unlike the standard distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed);
  float bipolar();  // -1..1
  float unit();     // 0..1

 private:
  std::uint64_t s_;
};

// Band-limited oscillators (polyBLEP), each keeping its own phase so pitch may glide.
class Osc {
 public:
  float sine(double hz);
  float saw(double hz);
  float square(double hz);
  float triangle(double hz);

 private:
  double step(double hz);
  double phase_ = 0;
};

// Trapezoidal state-variable filter; cutoff may change every sample.
class Svf {
 public:
  void set(double cutoffHz, double q);
  float lowpass(float x);
  float bandpass(float x);
  float highpass(float x);

 private:
  void run(float x);
  double a1_ = 0, a2_ = 0, a3_ = 0, k_ = 1;
  double ic1_ = 0, ic2_ = 0;
  double lp_ = 0, bp_ = 0, hp_ = 0;
};

// Envelopes of time t (seconds).
float expDecay(double t, double tau);
// Attack, then hold, then a release that ends exactly at `length`.
float arEnvelope(double t, double attack, double release, double length);

// Plucked string (Karplus-Strong) with fractional tuning.
Buffer pluck(double hz, double seconds, std::uint64_t seed, float brightness, float sustain);

Buffer silence(double seconds);
// Adds src into dst from `offset`; with wrap, whatever runs past the end comes round to the start
// (how loops stay seamless when notes ring over the loop point).
void mixInto(Buffer& dst, const Buffer& src, std::size_t offset, float gain, bool wrap = false);
void normalise(Buffer& b, float peak);
// Cuts a buffer rendered past its loop length down to `loopSamples`, blending the overhang into
// the start so the end runs straight on into the beginning.
void foldLoop(Buffer& b, std::size_t loopSamples);
void fadeEdges(Buffer& b, double seconds);
float peakOf(const Buffer& b);

}  // namespace soundgen
