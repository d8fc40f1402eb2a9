// Instrument voices. Partials and decays are chosen by ear for small phone speakers: mid-range
// weight, soft attacks, nothing piercing above 5 kHz.
#include "tools/soundgen/Instruments.h"

#include <cmath>

namespace soundgen {

namespace {
double tOf(std::size_t i) {
  return static_cast<double>(i) / kRate;
}
}  // namespace

// Adds up four sine partials, each with its own oscillator and decay. The decay times scale with
// the length: they hold as listed at 0.8 seconds and double at 1.6.
Buffer bell(double hz, double seconds) {
  // Inharmonic partials of a small bell, the higher ones dying faster.
  static constexpr double ratio[] = {1.0, 2.0, 2.76, 5.40};
  static constexpr double amp[] = {1.0, 0.45, 0.35, 0.12};
  static constexpr double tau[] = {0.55, 0.35, 0.25, 0.12};
  Buffer b = silence(seconds);
  for (int p = 0; p < 4; ++p) {
    // Partials close to half the sample rate would fold back as false tones, so they are dropped.
    // The highest one goes once hz exceeds a twelfth of the rate.
    if (hz * ratio[p] > kRate * 0.45) continue;
    Osc o;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const double t = tOf(i);
      b[i] += static_cast<float>(amp[p]) * o.sine(hz * ratio[p]) *
              expDecay(t, tau[p] * seconds / 0.8) * std::min(1.0f, static_cast<float>(t / 0.002));
    }
  }
  return b;
}

// A sine body with a short knock two octaves above it. The body can still be sounding when a short
// note ends, hence the fade at the edges.
Buffer marimba(double hz, double seconds) {
  Buffer b = silence(seconds);
  Osc a, c;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    const float attack = std::min(1.0f, static_cast<float>(t / 0.003));
    b[i] = attack * (a.sine(hz) * expDecay(t, 0.28) + 0.25f * c.sine(hz * 4.0) * expDecay(t, 0.05));
  }
  fadeEdges(b, 0.004);
  return b;
}

Buffer flute(double hz, double seconds) {
  // The extra 0.08 seconds is the release, so the result is longer than the note asked for. The
  // envelope below must be given the same total.
  Buffer b = silence(seconds + 0.08);
  Osc o, h, vib;
  // Seeding from the pitch makes a given note come out the same each time, while other pitches get
  // other breath noise.
  Rng rng(static_cast<std::uint64_t>(hz * 1000));
  Svf breath;
  breath.set(hz * 2, 1.5);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    // Vibrato comes in after the note has settled, as a player's would.
    const double depth = 0.004 * std::min(1.0, std::max(0.0, (t - 0.15) / 0.3));
    // At full depth the pitch moves by 0.4 percent, which is 1.76 Hz either way at 440 Hz. The
    // overtone follows f too, so it stays in tune with the fundamental.
    const double f = hz * (1.0 + depth * vib.sine(5.2));
    const float env = arEnvelope(t, 0.06, 0.08, seconds + 0.08);
    b[i] = env * (o.sine(f) + 0.18f * h.sine(2 * f) + 0.05f * breath.bandpass(rng.bipolar()));
  }
  return b;
}

Buffer pad(double hz, double seconds) {
  Buffer b = silence(seconds + 0.4);
  Osc o1, o2, o3;
  Svf lp;
  lp.set(hz * 3, 0.6);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    const float env = arEnvelope(t, 0.35, 0.4, seconds + 0.4);
    // The two saws sit 0.3 percent below and above the note and beat slowly against each other,
    // about 1.6 times a second at middle C. The triangle adds the octave below.
    const float v = o1.saw(hz * 0.997) + o2.saw(hz * 1.003) + 0.5f * o3.triangle(hz * 0.5);
    b[i] = env * lp.lowpass(v * 0.3f);
  }
  return b;
}

Buffer bass(double hz, double seconds) {
  Buffer b = silence(seconds + 0.05);
  Osc s, t2;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    const float env =
        arEnvelope(t, 0.005, 0.05, seconds + 0.05) * (0.6f + 0.4f * expDecay(t, 0.15));
    // The triangle an octave up keeps the note audible on speakers too small for its fundamental.
    b[i] = env * (s.sine(hz) + 0.3f * t2.triangle(hz * 2));
  }
  return b;
}

Buffer squareLead(double hz, double seconds) {
  Buffer b = silence(seconds + 0.05);
  Osc o;
  Svf lp;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    // The cutoff is set again for each sample: it starts at six times the pitch and closes toward
    // twice, so the note begins bright and mellows.
    lp.set(hz * (2.0 + 4.0 * expDecay(t, 0.12)), 0.8);
    const float env = arEnvelope(t, 0.01, 0.05, seconds + 0.05);
    b[i] = env * lp.lowpass(o.square(hz) * 0.5f);
  }
  return b;
}

Buffer stringPluck(double hz, double seconds, std::uint64_t seed) {
  Buffer b = pluck(hz, seconds, seed, 0.45f, 0.996f);
  fadeEdges(b, 0.01);
  return b;
}

Buffer kick() {
  Buffer b = silence(0.3);
  Osc o;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    // The pitch drops from 140 Hz toward 50; after 0.03 seconds it is near 83.
    const double f = 50.0 + 90.0 * std::exp(-t / 0.03);
    b[i] = o.sine(f) * expDecay(t, 0.09);
  }
  return b;
}

Buffer hat(std::uint64_t seed) {
  Buffer b = silence(0.06);
  Rng rng(seed);
  Svf hp;
  hp.set(6000, 0.7);
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] = hp.highpass(rng.bipolar()) * expDecay(tOf(i), 0.015);
  return b;
}

Buffer clap(std::uint64_t seed) {
  Buffer b = silence(0.2);
  Rng rng(seed);
  Svf bp;
  bp.set(1400, 1.2);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    // Three quick slaps, then the room.
    const double local = std::fmod(t, 0.011);
    // The slaps start at 0, 11 and 22 ms, since local restarts every 0.011 seconds: at 25 ms it is
    // 3 ms. The limit of 0.033 is three of those periods, so the two numbers must change together.
    const float env = t < 0.033 ? expDecay(local, 0.004) : expDecay(t - 0.033, 0.05);
    b[i] = bp.bandpass(rng.bipolar()) * env;
  }
  return b;
}

// The noise swells over 20 ms instead of starting at once as hat() does, then fades over the last
// 50 of its 80 ms.
Buffer shaker(std::uint64_t seed) {
  Buffer b = silence(0.08);
  Rng rng(seed);
  Svf bp;
  bp.set(4500, 1.0);
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] = bp.bandpass(rng.bipolar()) * arEnvelope(tOf(i), 0.02, 0.05, 0.08);
  return b;
}

}  // namespace soundgen
