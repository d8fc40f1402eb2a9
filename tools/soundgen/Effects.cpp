// Effect recipes. Short (0.06 to 1.6 s) so a busy shot never piles up; the loops (engines,
// motor, windmill) are folded so their end runs straight into their start.
#include "tools/soundgen/Effects.h"

#include <cmath>

#include "tools/soundgen/Instruments.h"

namespace soundgen::fx {

namespace {
double tOf(std::size_t i) {
  return static_cast<double>(i) / kRate;
}
// A short decaying tone with a click-free start.
Buffer tone(double hz, double seconds, double tau, float second = 0.0f) {
  Buffer b = silence(seconds);
  Osc o, h;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    b[i] = (o.sine(hz) + second * h.sine(hz * 2)) * expDecay(t, tau) *
           std::min(1.0f, static_cast<float>(t / 0.002));
  }
  return b;
}
// Seconds rounded to whole periods of `hz`, so a loop of it has no seam.
double wholeCycles(double seconds, double hz) {
  return std::round(seconds * hz) / hz;
}
}  // namespace

Buffer click() {
  Buffer b = tone(1900, 0.06, 0.008);
  Rng rng(11);
  for (std::size_t i = 0; i < 60 && i < b.size(); ++i)
    b[i] += 0.4f * rng.bipolar() * expDecay(tOf(i), 0.001);
  return b;
}

Buffer softPop() {
  Buffer b = silence(0.09);
  Osc o;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    b[i] = o.sine(700 + 900 * std::exp(-t / 0.01)) * expDecay(t, 0.02);
  }
  return b;
}

Buffer doubleClick() {
  Buffer b = silence(0.16);
  mixInto(b, tone(1200, 0.05, 0.01), 0, 1.0f);
  mixInto(b, tone(900, 0.06, 0.012), samplesFor(0.07), 0.9f);
  return b;
}

Buffer winFanfare() {
  // C major arpeggio on bells, then the chord rings out.
  Buffer b = silence(1.6);
  const double notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i)
    mixInto(b, bell(midiToHz(notes[i]), 1.6 - 0.11 * i), samplesFor(0.11 * i), 0.8f);
  mixInto(b, pad(midiToHz(60), 1.0), samplesFor(0.3), 0.5f);
  mixInto(b, pad(midiToHz(64), 1.0), samplesFor(0.3), 0.4f);
  return b;
}

Buffer star(int which) {
  const double notes[] = {76, 79, 84};  // E5, G5, C6
  const double hz = midiToHz(notes[(which - 1) % 3]);
  Buffer b = bell(hz, 0.7);
  mixInto(b, bell(hz * 2, 0.4), samplesFor(0.03), 0.25f);  // a sparkle an octave up
  return b;
}

Buffer failStinger() {
  // Three falling soft tones, the last one sagging: clearly "no", not harsh.
  Buffer b = silence(1.5);
  const double notes[] = {67, 66, 65};
  for (int i = 0; i < 3; ++i) {
    Buffer n = silence(i == 2 ? 0.8 : 0.32);
    Osc o, h;
    Svf lp;
    lp.set(900, 0.7);
    for (std::size_t k = 0; k < n.size(); ++k) {
      const double t = tOf(k);
      const double bend = i == 2 ? std::pow(2.0, -1.5 * t / 12.0) : 1.0;
      const double f = midiToHz(notes[i] - 12) * bend;
      const float env = arEnvelope(t, 0.02, 0.1, static_cast<double>(n.size()) / kRate) *
                        (0.45f + 0.55f * expDecay(t, 0.25));
      n[k] = env * lp.lowpass(o.saw(f) * 0.6f + h.sine(f) * 0.5f);
    }
    mixInto(b, n, samplesFor(0.34 * i), 1.0f);
  }
  return b;
}

Buffer bowDraw() {
  // A taut string plucked as the draw starts, with a little creak of wood and string.
  Buffer b = silence(0.55);
  Buffer twang = pluck(165, 0.55, 7, 0.6f, 0.993f);
  Osc wobble;
  for (std::size_t i = 0; i < twang.size(); ++i)
    twang[i] *= 1.0f + 0.15f * wobble.sine(7) * static_cast<float>(tOf(i) / 0.55);
  mixInto(b, twang, 0, 1.0f);
  Rng rng(8);
  Svf bp;
  bp.set(1100, 4.0);
  Osc grain;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    const float creak = std::max(0.0f, grain.sine(31)) * arEnvelope(t, 0.1, 0.15, 0.5);
    b[i] += 0.5f * bp.bandpass(rng.bipolar()) * creak;
  }
  return b;
}

Buffer arrowWhoosh() {
  // Noise through a band that sweeps up then down as the arrow passes the ear.
  Buffer b = silence(0.45);
  Rng rng(21);
  Svf bp;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    const double x = t / 0.45;
    bp.set(500 + 2600 * std::sin(kPi * std::min(1.0, x * 1.3)), 2.0);
    b[i] = bp.bandpass(rng.bipolar()) * static_cast<float>(std::sin(kPi * x) * std::sin(kPi * x));
  }
  mixInto(b, pluck(98, 0.25, 22, 0.5f, 0.98f), 0, 0.35f);  // the string slapping back
  return b;
}

Buffer missBuzz() {
  Buffer b = silence(0.45);
  Osc a, c;
  Svf lp;
  lp.set(500, 0.8);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    const double f = 85.0 * (1.0 - 0.08 * t / 0.45);
    b[i] = lp.lowpass(a.saw(f) + c.saw(f * 1.03)) * arEnvelope(t, 0.01, 0.15, 0.45);
  }
  return b;
}

Buffer boardThud() {
  Buffer b = silence(0.3);
  Osc o;
  Rng rng(31);
  Svf wood;
  wood.set(420, 3.0);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    const double f = 55.0 + 110.0 * std::exp(-t / 0.025);
    b[i] = o.sine(f) * expDecay(t, 0.07) + 0.8f * wood.bandpass(rng.bipolar()) * expDecay(t, 0.03);
  }
  fadeEdges(b, 0.001);
  return b;
}

Buffer groundThump() {
  Buffer b = silence(0.25);
  Rng rng(41);
  Svf lp;
  lp.set(700, 0.7);
  Osc o;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    b[i] = lp.lowpass(rng.bipolar()) * expDecay(t, 0.05) + 0.5f * o.sine(70) * expDecay(t, 0.04);
  }
  return b;
}

Buffer scoreBlip() {
  Buffer b = silence(0.32);
  mixInto(b, tone(880, 0.15, 0.05, 0.2f), 0, 0.8f);
  mixInto(b, tone(1320, 0.22, 0.07, 0.2f), samplesFor(0.08), 0.8f);
  return b;
}

Buffer centreChime() {
  Buffer b = silence(1.3);
  mixInto(b, bell(midiToHz(84), 1.3), 0, 0.8f);
  mixInto(b, bell(midiToHz(91), 1.2), samplesFor(0.08), 0.5f);
  mixInto(b, bell(midiToHz(96), 1.1), samplesFor(0.16), 0.3f);
  return b;
}

namespace {
Buffer squish(double seconds, double fromHz, double toHz, std::uint64_t seed) {
  Buffer b = silence(seconds);
  Rng rng(seed);
  Svf lp;
  Osc blob, wob;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    const double x = t / seconds;
    lp.set(300 + 2700 * std::pow(1.0 - x, 2.0) * (1.0 + 0.3 * wob.sine(23)), 3.0);
    const double f = fromHz + (toHz - fromHz) * x;
    b[i] = (lp.lowpass(rng.bipolar()) + 0.6f * blob.sine(f)) *
           arEnvelope(t, 0.004, seconds * 0.6, seconds);
  }
  return b;
}
}  // namespace

Buffer fruitSquelch() {
  return squish(0.35, 320, 110, 51);
}

Buffer grapeSquelch() {
  Buffer b = silence(0.45);
  for (int i = 0; i < 4; ++i)
    mixInto(b, squish(0.14, 520 - 60 * i, 200, 61 + i), samplesFor(0.06 * i + 0.01 * (i % 2)),
            0.8f);
  return b;
}

Buffer carHorn() {
  Buffer b = silence(0.45);
  Osc a, c;
  Svf lp;
  lp.set(1800, 0.7);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    b[i] = lp.lowpass(a.square(392) + c.square(494)) * 0.4f * arEnvelope(t, 0.015, 0.04, 0.45);
  }
  return b;
}

Buffer engineHum(double baseHz, double revRise, std::uint64_t seed) {
  // Firing pulses at the base rate over a low saw: whole cycles so it loops.
  const double seconds = wholeCycles(1.5, baseHz / 2);
  Buffer b = silence(seconds + 0.1);
  Osc saw, fire;
  Rng rng(seed);
  Svf lp, grit;
  lp.set(baseHz * 6, 0.9);
  grit.set(baseHz * 12, 2.0);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    // The rev rises and falls back within the loop.
    const double f = baseHz * (1.0 + revRise * std::sin(kPi * t / seconds));
    const float pulse = 0.6f + 0.4f * fire.sine(f / 2);
    b[i] = pulse * (lp.lowpass(saw.saw(f)) + 0.15f * grit.bandpass(rng.bipolar()));
  }
  foldLoop(b, samplesFor(seconds));
  return b;
}

Buffer coins() {
  Buffer b = silence(0.6);
  mixInto(b, coinPing(), 0, 0.8f);
  mixInto(b, coinPing(), samplesFor(0.12), 0.6f);
  return b;
}

Buffer coinPing() {
  Buffer b = silence(0.4);
  Osc a, c, d;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    // Two bright partials a fourth apart, as a small coin rings.
    const float first = t < 0.06 ? 1.0f : 0.0f;
    b[i] = (first * a.sine(1976) * expDecay(t, 0.03) + c.sine(2637) * expDecay(t - 0.06, 0.12) +
            0.3f * d.sine(5274) * expDecay(t - 0.06, 0.05)) *
           std::min(1.0f, static_cast<float>(t / 0.001));
  }
  return b;
}

Buffer boatMotor() {
  // Putt-putt: a short low thump six times a second.
  const double rate = 6.0;
  const double seconds = wholeCycles(1.5, rate);
  Buffer b = silence(seconds);
  const Buffer thump = [] {
    Buffer t = silence(0.12);
    Osc o;
    Rng rng(71);
    Svf lp;
    lp.set(400, 0.7);
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = (o.sine(62) + 0.6f * lp.lowpass(rng.bipolar())) * expDecay(tOf(i), 0.035);
    return t;
  }();
  const int beats = static_cast<int>(std::lround(seconds * rate));
  for (int k = 0; k < beats; ++k)
    mixInto(b, thump, samplesFor(k / rate), k % 2 ? 0.8f : 1.0f, true);
  return b;
}

Buffer lowArrowTick() {
  Buffer b = silence(0.18);
  mixInto(b, marimba(midiToHz(81), 0.18), 0, 1.0f);
  mixInto(b, tone(660, 0.1, 0.03), 0, 0.3f);
  return b;
}

Buffer parachuteFlutter() {
  Buffer b = silence(0.7);
  Rng rng(81);
  Svf bp;
  bp.set(900, 1.2);
  Osc flap;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = tOf(i);
    const float am = 0.55f + 0.45f * flap.sine(17);
    b[i] = bp.bandpass(rng.bipolar()) * am * arEnvelope(t, 0.05, 0.3, 0.7);
  }
  mixInto(b, softPop(), 0, 0.5f);  // the canopy snapping open
  return b;
}

Buffer potShatter() {
  Buffer b = silence(0.7);
  // The clay's hollow knock...
  Rng rng(91);
  Svf body;
  body.set(850, 6.0);
  for (std::size_t i = 0; i < samplesFor(0.12); ++i)
    b[i] += 1.2f * body.bandpass(rng.bipolar()) * expDecay(tOf(i), 0.03);
  // ...then shards: short bright crackles scattered over a third of a second, thinning out.
  for (int k = 0; k < 18; ++k) {
    const double at = 0.01 + 0.35 * std::pow(rng.unit(), 1.6);
    const double len = 0.02 + 0.05 * rng.unit();
    Buffer shard = silence(len);
    Svf hp;
    hp.set(2500 + 3000 * rng.unit(), 1.5);
    for (std::size_t i = 0; i < shard.size(); ++i)
      shard[i] = hp.bandpass(rng.bipolar()) * expDecay(tOf(i), len / 4);
    mixInto(b, shard, samplesFor(at), static_cast<float>(0.9 - at));
  }
  return b;
}

Buffer windmill() {
  // Three blade passes: broad whooshes, evenly spaced so the loop repeats them.
  const double seconds = 1.8;
  Buffer b = silence(seconds + 0.1);
  Rng rng(101);
  Svf bp;
  bp.set(600, 1.0);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double phase = std::fmod(tOf(i) / (seconds / 3), 1.0);
    const double env = std::pow(std::sin(kPi * phase), 4.0);
    b[i] = bp.bandpass(rng.bipolar()) * static_cast<float>(0.15 + env);
  }
  foldLoop(b, samplesFor(seconds));
  return b;
}

Buffer propeller() {
  return engineHum(90, 0.05, 111);
}

}  // namespace soundgen::fx
