// The synthesis kit. Oscillators are polyBLEP so the 22.05 kHz output stays free of harsh
// aliasing; the filter is the trapezoidal SVF, stable under per-sample cutoff sweeps.
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

// Rounds to the nearest sample, so 0.001 s (22.05 samples) gives 22. Seconds must not be negative,
// as the result is unsigned.
std::size_t samplesFor(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kRate));
}

double midiToHz(double midi) {
  return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// A zero state would stay zero through every shift and xor, so seed 0 is swapped for a fixed
// non-zero constant.
Rng::Rng(std::uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}

float Rng::unit() {
  s_ ^= s_ >> 12;
  s_ ^= s_ << 25;
  s_ ^= s_ >> 27;
  const std::uint64_t r = s_ * 0x2545F4914F6CDD1Dull;
  // The top 24 bits divided by 2^24 fit a float exactly, so the result can reach 0 but never
  // rounds up to 1.
  return static_cast<float>((r >> 40) * (1.0 / 16777216.0));
}

float Rng::bipolar() {
  return unit() * 2.0f - 1.0f;
}

namespace {
// Smooths an upward jump of 2 at the phase wrap: the correction climbs from 0 to 1 in the last
// step before it, then from -1 to 0 in the first step after. A falling edge subtracts it instead.
double polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}
}  // namespace

// Returns the phase before advancing, so a new oscillator starts at 0; floor keeps the phase
// wrapped however large the step.
double Osc::step(double hz) {
  const double t = phase_;
  phase_ += hz / kRate;
  phase_ -= std::floor(phase_);
  return t;
}

float Osc::sine(double hz) {
  return static_cast<float>(std::sin(2.0 * kPi * step(hz)));
}

float Osc::saw(double hz) {
  // Capped at half a cycle so the two correction zones in polyBlep cannot overlap.
  const double dt = std::min(hz / kRate, 0.5);
  const double t = step(hz);
  return static_cast<float>(2.0 * t - 1.0 - polyBlep(t, dt));
}

float Osc::square(double hz) {
  const double dt = std::min(hz / kRate, 0.5);
  const double t = step(hz);
  double v = t < 0.5 ? 1.0 : -1.0;
  v += polyBlep(t, dt);
  // Shifting by half a cycle moves the falling edge at 0.5 onto the wrap point polyBlep expects.
  v -= polyBlep(std::fmod(t + 0.5, 1.0), dt);
  return static_cast<float>(v);
}

float Osc::triangle(double hz) {
  const double t = step(hz);
  return static_cast<float>(t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t);
}

void Svf::set(double cutoffHz, double q) {
  // Staying below half the sample rate keeps the tangent finite and positive.
  const double fc = std::clamp(cutoffHz, 10.0, kRate * 0.45);
  const double g = std::tan(kPi * fc / kRate);
  k_ = 1.0 / std::max(q, 0.05);
  a1_ = 1.0 / (1.0 + g * (g + k_));
  a2_ = g * a1_;
  a3_ = g * a2_;
}

// Advances the filter memory, so call just one of the three outputs per input sample; set() leaves
// that memory alone.
void Svf::run(float x) {
  const double v3 = x - ic2_;
  const double v1 = a1_ * ic1_ + a2_ * v3;
  const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  lp_ = v2;
  bp_ = v1;
  hp_ = x - k_ * v1 - v2;
}

float Svf::lowpass(float x) {
  run(x);
  return static_cast<float>(lp_);
}
float Svf::bandpass(float x) {
  run(x);
  return static_cast<float>(bp_);
}
float Svf::highpass(float x) {
  run(x);
  return static_cast<float>(hp_);
}

float expDecay(double t, double tau) {
  return t < 0 ? 0.0f : static_cast<float>(std::exp(-t / tau));
}

float arEnvelope(double t, double attack, double release, double length) {
  // Attack and release should fit within length together, or the level jumps where the attack
  // hands over.
  if (t < 0 || t >= length) return 0.0f;
  if (t < attack) return static_cast<float>(t / attack);
  const double untilEnd = length - t;
  if (untilEnd < release) return static_cast<float>(untilEnd / release);
  return 1.0f;
}

Buffer pluck(double hz, double seconds, std::uint64_t seed, float brightness, float sustain) {
  Buffer y(samplesFor(seconds), 0.0f);
  // The averaging filter adds half a sample to the loop; the rest is a fractional delay.
  const double delay = std::max(2.0, kRate / hz - 0.5);
  // At 440 Hz the delay is 50.11 - 0.5 = 49.61 samples: n0 is 49 and frac about 0.61.
  const std::size_t n0 = static_cast<std::size_t>(delay);
  const float frac = static_cast<float>(delay - static_cast<double>(n0));
  Rng rng(seed);
  Svf shape;
  shape.set(800.0 + 6000.0 * brightness, 0.7);
  // Reads before the start count as silence, which also keeps the unsigned index from wrapping.
  auto at = [&](std::size_t n, std::size_t back) { return n >= back ? y[n - back] : 0.0f; };
  for (std::size_t n = 0; n < y.size(); ++n) {
    // Noise feeds the string for about one period; after that only the feedback sounds.
    const float excite = n < n0 ? shape.lowpass(rng.bipolar()) : 0.0f;
    // y[n - delay] and y[n - delay - 1], each interpolated between neighbours.
    const float d0 = (1 - frac) * at(n, n0) + frac * at(n, n0 + 1);
    const float d1 = (1 - frac) * at(n, n0 + 1) + frac * at(n, n0 + 2);
    y[n] = excite + sustain * 0.5f * (d0 + d1);
  }
  return y;
}

Buffer silence(double seconds) {
  return Buffer(samplesFor(seconds), 0.0f);
}

void mixInto(Buffer& dst, const Buffer& src, std::size_t offset, float gain, bool wrap) {
  if (dst.empty()) return;
  for (std::size_t i = 0; i < src.size(); ++i) {
    std::size_t j = offset + i;
    if (j >= dst.size()) {
      if (!wrap) break;
      // Modulo lets a source longer than the loop lap it repeatedly: with 100 samples, index 205
      // lands on 5.
      j %= dst.size();
    }
    dst[j] += src[i] * gain;
  }
}

float peakOf(const Buffer& b) {
  float p = 0;
  for (float v : b) p = std::max(p, std::fabs(v));
  return p;
}

void normalise(Buffer& b, float peak) {
  const float p = peakOf(b);
  // Silence is left as it is, avoiding a division by zero.
  if (p <= 0) return;
  const float g = peak / p;
  for (float& v : b) v *= g;
}

void foldLoop(Buffer& b, std::size_t loopSamples) {
  if (loopSamples == 0 || b.size() <= loopSamples) return;
  const std::size_t fade = std::min(b.size() - loopSamples, loopSamples);
  for (std::size_t i = 0; i < fade; ++i) {
    const float w = static_cast<float>(i) / static_cast<float>(fade);
    // Sample 0 becomes exactly the one that followed the loop's last sample. With 12 samples and a
    // loop of 8, the original start is weighted 0, 0.25, 0.5, 0.75.
    b[i] = b[i] * w + b[loopSamples + i] * (1.0f - w);
  }
  b.resize(loopSamples);
}

void fadeEdges(Buffer& b, double seconds) {
  // Half the buffer at most, so the two ramps never overlap.
  const std::size_t n = std::min(samplesFor(seconds), b.size() / 2);
  for (std::size_t i = 0; i < n; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(n);
    b[i] *= g;
    b[b.size() - 1 - i] *= g;
  }
}

}  // namespace soundgen
