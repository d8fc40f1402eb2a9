// Tunes written as note strings ("D5:1.5 r:0.5 B4:2") over a bar-per-chord progression, rendered
// into a buffer exactly one loop long; notes ringing past the loop point wrap to its start.
#include "tools/soundgen/Music.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/soundgen/Instruments.h"

namespace soundgen::music {

namespace {

struct Note {
  double beat;
  double beats;
  int midi;  // < 0: rest
};

int parsePitch(const std::string& name) {
  static constexpr int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
    throw std::invalid_argument("bad note name \"" + name + "\"");
  int n = semis[name[0] - 'A'];
  std::size_t i = 1;
  if (name[i] == '#') ++n, ++i;
  if (name[i] == 'b') --n, ++i;
  return n + 12 * (std::stoi(name.substr(i)) + 1);
}

// "C4:1 r:0.5 E4:0.5" -> notes laid one after another from beat 0.
std::vector<Note> line(const std::string& text) {
  std::vector<Note> out;
  std::istringstream in(text);
  std::string token;
  double beat = 0;
  while (in >> token) {
    std::erase(token, '|');  // bar lines are only for the reader
    if (token.empty()) continue;
    const auto colon = token.find(':');
    const double len = std::stod(token.substr(colon + 1));
    const std::string pitch = token.substr(0, colon);
    if (pitch != "r") out.push_back({beat, len, parsePitch(pitch)});
    beat += len;
  }
  return out;
}

using Voice = std::function<Buffer(double hz, double seconds, int index)>;

class Song {
 public:
  Song(double bpm, int beats) : beat_(60.0 / bpm), buffer_(silence(beats * beat_)) {}
  double beatSeconds() const { return beat_; }

  void play(const std::vector<Note>& notes, const Voice& voice, float gain, double beatOffset = 0) {
    int index = 0;
    for (const Note& n : notes)
      mixInto(buffer_, voice(midiToHz(n.midi), n.beats * beat_, index++),
              samplesFor((n.beat + beatOffset) * beat_), gain, true);
  }
  // One buffer per hit at each listed beat.
  void hits(const std::vector<double>& beats, const std::function<Buffer(int)>& make, float gain) {
    int index = 0;
    for (double b : beats) mixInto(buffer_, make(index++), samplesFor(b * beat_), gain, true);
  }
  Buffer finish(float peak) {
    normalise(buffer_, peak);
    return std::move(buffer_);
  }

 private:
  double beat_;
  Buffer buffer_;
};

// A chord per bar, voiced as a pad.
std::vector<Note> chords(const std::vector<std::vector<int>>& bars, double beatsPerBar) {
  std::vector<Note> out;
  for (std::size_t b = 0; b < bars.size(); ++b)
    for (int m : bars[b]) out.push_back({b * beatsPerBar, beatsPerBar, m});
  return out;
}

// The chord tones of each bar stepped through in eighths (up, then back down).
std::vector<Note> arpeggio(const std::vector<std::vector<int>>& bars, double beatsPerBar,
                           double step) {
  std::vector<Note> out;
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const auto& c = bars[b];
    std::vector<int> order = {c[0], c[1], c[2], c[0] + 12, c[2], c[1]};
    const int steps = static_cast<int>(beatsPerBar / step);
    for (int s = 0; s < steps; ++s) out.push_back({b * beatsPerBar + s * step, step, order[s % 6]});
  }
  return out;
}

std::vector<double> every(double start, double step, double end) {
  std::vector<double> out;
  for (double b = start; b < end - 1e-9; b += step) out.push_back(b);
  return out;
}

const Voice kPad = [](double hz, double s, int) { return pad(hz, s); };
const Voice kFlute = [](double hz, double s, int) { return flute(hz, s); };
const Voice kMarimba = [](double hz, double, int) { return marimba(hz, 0.6); };
const Voice kBell = [](double hz, double, int) { return bell(hz, 1.2); };
const Voice kBass = [](double hz, double s, int) { return bass(hz, s * 0.9); };
const Voice kLead = [](double hz, double s, int) { return squareLead(hz, s * 0.85); };
const Voice kPluck = [](double hz, double, int i) {
  return stringPluck(hz, 0.9, 1000 + static_cast<std::uint64_t>(i));
};

}  // namespace

Buffer forest() {
  // G major, unhurried: plucked arpeggios under a wooden flute.
  Song s(96, 16);
  const std::vector<std::vector<int>> bars = {
      {55, 59, 62}, {52, 55, 59}, {48, 52, 55}, {50, 54, 57}};
  s.play(chords(bars, 4), kPad, 0.18f);
  s.play(arpeggio({{67, 71, 74}, {64, 67, 71}, {60, 64, 67}, {62, 66, 69}}, 4, 0.5), kPluck, 0.45f);
  s.play(line("G2:2 D3:2 | E2:2 B2:2 | C3:2 G2:2 | D3:2 A2:2"), kBass, 0.5f);
  s.play(line("D5:2 B4:1 D5:1 | E5:1.5 D5:0.5 B4:2 | G4:1 A4:1 B4:1 E5:1 | D5:3 r:1"), kFlute,
         0.42f);
  return s.finish(0.6f);
}

Buffer sea() {
  // D major with a lydian lift, slow bell arpeggios and the swell of waves.
  Song s(80, 16);
  const std::vector<std::vector<int>> bars = {
      {50, 54, 57}, {55, 59, 62}, {47, 50, 54}, {45, 49, 52}};
  s.play(chords(bars, 4), kPad, 0.22f);
  s.play(arpeggio({{62, 66, 69}, {67, 71, 74}, {59, 62, 66}, {57, 61, 64}}, 4, 1.0), kBell, 0.3f);
  s.play(line("D2:4 | G2:4 | B1:4 | A1:4"), kBass, 0.45f);
  s.play(line("r:1 F#5:2 E5:1 | D5:3 r:1 | r:1 B4:1 D5:1 F#5:1 | E5:4"), kFlute, 0.3f);
  // Two swells per loop, silent at the loop point so the noise needs no seam.
  const double loop = 16 * s.beatSeconds();
  s.hits(
      {0},
      [loop](int) {
        Buffer b = silence(loop);
        Rng rng(2024);
        Svf lp;
        lp.set(700, 0.6);
        for (std::size_t i = 0; i < b.size(); ++i) {
          const double x = static_cast<double>(i) / static_cast<double>(b.size());
          const double swell = std::pow(std::sin(2 * kPi * x), 2.0);
          b[i] = lp.lowpass(rng.bipolar()) * static_cast<float>(swell);
        }
        return b;
      },
      0.35f);
  return s.finish(0.55f);
}

Buffer city() {
  // A minor, brisk: a filtered square riff over pulsing bass, kick, claps and hats.
  Song s(116, 16);
  const std::vector<std::vector<int>> bars = {
      {57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
  s.play(chords(bars, 4), kPad, 0.15f);
  s.play(line("A1:0.5 A2:0.5 A1:0.5 A2:0.5 A1:0.5 A2:0.5 A1:0.5 A2:0.5 |"
              "F1:0.5 F2:0.5 F1:0.5 F2:0.5 F1:0.5 F2:0.5 F1:0.5 F2:0.5 |"
              "C2:0.5 C3:0.5 C2:0.5 C3:0.5 C2:0.5 C3:0.5 C2:0.5 C3:0.5 |"
              "G1:0.5 G2:0.5 G1:0.5 G2:0.5 G1:0.5 G2:0.5 B1:0.5 B2:0.5"),
         kBass, 0.45f);
  s.play(line("E5:0.5 r:0.5 E5:0.5 G5:0.5 A5:1 G5:0.5 E5:0.5 | F5:1 E5:0.5 C5:0.5 A4:2 |"
              "G4:0.5 r:0.5 C5:0.5 E5:0.5 G5:1 E5:1 | D5:1 B4:1 G4:1 r:1"),
         kLead, 0.3f);
  s.hits(
      every(0, 1, 16), [](int) { return kick(); }, 0.55f);
  s.hits(
      every(1, 2, 16), [](int i) { return clap(300 + static_cast<std::uint64_t>(i)); }, 0.35f);
  s.hits(
      every(0.5, 1, 16), [](int i) { return hat(400 + static_cast<std::uint64_t>(i)); }, 0.2f);
  return s.finish(0.6f);
}

Buffer playTune() {
  // F major, light and bouncy: marimba tune, bass and a shaker.
  Song s(108, 16);
  const std::vector<std::vector<int>> bars = {
      {53, 57, 60}, {50, 53, 57}, {46, 50, 53}, {48, 52, 55}};
  s.play(chords(bars, 4), kPad, 0.16f);
  s.play(line("F2:1 r:1 C3:1 r:1 | D2:1 r:1 A2:1 r:1 | Bb1:1 r:1 F2:1 r:1 | C2:1 r:1 G2:1 r:1"),
         kBass, 0.5f);
  s.play(line("A5:0.5 C6:0.5 A5:0.5 F5:0.5 G5:1 F5:1 | D5:0.5 F5:0.5 A5:1 G5:1 r:1 |"
              "F5:0.5 D5:0.5 Bb4:0.5 D5:0.5 F5:1 G5:1 | E5:0.5 G5:0.5 C6:1 r:2"),
         kMarimba, 0.45f);
  s.hits(
      every(0.5, 1, 16), [](int i) { return shaker(500 + static_cast<std::uint64_t>(i)); }, 0.25f);
  return s.finish(0.6f);
}

Buffer menu() {
  // C major, calm and welcoming: bell arpeggios and a flute over a soft pad.
  Song s(92, 16);
  const std::vector<std::vector<int>> bars = {
      {48, 52, 55}, {45, 48, 52}, {41, 45, 48}, {43, 47, 50}};
  s.play(chords(bars, 4), kPad, 0.2f);
  s.play(arpeggio({{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, 4, 0.5), kMarimba,
         0.35f);
  s.play(line("C2:4 | A1:4 | F1:4 | G1:4"), kBass, 0.45f);
  s.play(line("E5:2 G5:1 E5:1 | C5:3 r:1 | A4:1 C5:1 F5:1.5 E5:0.5 | D5:4"), kFlute, 0.35f);
  return s.finish(0.55f);
}

}  // namespace soundgen::music
