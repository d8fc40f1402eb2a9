// The mixer on its own, driven as the device's thread drives it: a real clip sounds as it did
// when it was converted whole for the device, rates and channel counts convert without changing
// pitch or loudness, a streamed loop joins without a seam, and a file that breaks under a voice
// ends it quietly with its reason.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine/audio/Mixer.h"
#include "tests/audio/WavFiles.h"
#include "tests/support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<const AudioClip> generated(const char* id) {
  return loadWav(fs::path(FLETCH_GENERATED_SOUNDS) / (std::string(id) + ".wav"), id);
}

std::vector<std::int16_t> play(Mixer& m, const std::shared_ptr<const AudioClip>& clip,
                               std::size_t frames, bool loop = false, float gain = 1) {
  std::string problem;
  Mixer::Voice v = m.start(clip, loop, gain, problem);
  EXPECT_TRUE(v) << problem;
  std::vector<std::int16_t> out(frames * static_cast<std::size_t>(m.channels()));
  // Uneven pieces, as a device asks for them.
  for (std::size_t done = 0, piece = 1; done < frames; piece = piece * 7 % 1500 + 1) {
    const std::size_t n = std::min(piece, frames - done);
    m.mix(out.data() + done * static_cast<std::size_t>(m.channels()), n);
    done += n;
  }
  return out;
}

// What the device was given before: the whole clip converted by SDL to 44.1 kHz stereo.
std::vector<std::int16_t> convertedWhole(const AudioClip& clip) {
  SDL_AudioCVT cvt;
  EXPECT_GE(SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, static_cast<Uint8>(clip.channels()),
                              clip.sampleRate(), AUDIO_S16LSB, 2, 44100),
            0);
  std::vector<std::uint8_t> buf(clip.data().size() * static_cast<std::size_t>(cvt.len_mult));
  std::copy(clip.data().begin(), clip.data().end(), buf.begin());
  cvt.buf = buf.data();
  cvt.len = static_cast<int>(clip.data().size());
  EXPECT_EQ(SDL_ConvertAudio(&cvt), 0);
  std::vector<std::int16_t> out(static_cast<std::size_t>(cvt.len_cvt) / 2);
  std::memcpy(out.data(), buf.data(), out.size() * 2);
  return out;
}

double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, int stride = 1,
           int offset = 0) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = from * stride + offset; i < to * stride; i += stride, ++n)
    sum += double(s[i]) * s[i];
  return n ? std::sqrt(sum / n) : 0;
}

std::vector<std::int16_t> sine(int rate, int channels, double hz, double seconds, double amp) {
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<std::int16_t> s;
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s.push_back(static_cast<std::int16_t>(
          std::lround(amp * 32767 * std::sin(2 * std::numbers::pi * hz * i / rate))));
  return s;
}

}  // namespace

TEST(AudioVoiceMix, RealClipsSoundAsWhenConvertedWhole) {
  for (const char* id : {"ArrowRelease", "Win", "ForestTheme"}) {
    SCOPED_TRACE(id);
    auto clip = generated(id);
    ASSERT_TRUE(clip);
    // The reference needs the samples in memory, so the themes are read whole for it.
    auto held =
        loadWav(fs::path(FLETCH_GENERATED_SOUNDS) / (std::string(id) + ".wav"), id, SIZE_MAX);
    ASSERT_TRUE(held && !held->streamed());
    const std::vector<std::int16_t> before = convertedWhole(*held);
    Mixer m(44100, 2);
    const std::vector<std::int16_t> after = play(m, clip, before.size() / 2 + 100);
    double err = 0, sig = 0;
    int worst = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      const double d = double(after[i]) - before[i];
      err += d * d;
      sig += double(before[i]) * before[i];
      worst = std::max(worst, static_cast<int>(std::abs(d)));
    }
    const double db = 10 * std::log10(err / sig);
    EXPECT_LT(db, -45) << "difference to the signal, dB (-54.5 when written)";
    EXPECT_LT(worst, 200) << "largest single difference (about 50 when written)";
    EXPECT_EQ(rms(after, before.size() / 2, after.size() / 2, 2), 0) << "silent after its end";
  }
}

TEST(AudioVoiceMix, RatesAndChannelsConvertWithoutChangingPitchOrLoudness) {
  struct Case {
    int rate, channels, deviceRate, deviceChannels;
  };
  for (const Case& c :
       {Case{22050, 1, 44100, 2}, Case{44100, 2, 44100, 2}, Case{48000, 1, 44100, 2},
        Case{22050, 2, 44100, 1}, Case{11025, 1, 48000, 6}, Case{96000, 2, 22050, 2}}) {
    SCOPED_TRACE(std::to_string(c.rate) + "x" + std::to_string(c.channels) + " -> " +
                 std::to_string(c.deviceRate) + "x" + std::to_string(c.deviceChannels));
    const double seconds = 0.5, hz = 1000, amp = 0.5;
    auto clip = std::make_shared<const AudioClip>("sine", c.rate, c.channels,
                                                  sine(c.rate, c.channels, hz, seconds, amp));
    Mixer m(c.deviceRate, c.deviceChannels);
    const auto expectFrames = static_cast<std::size_t>(clip->frames()) * c.deviceRate / c.rate;
    const auto out = play(m, clip, expectFrames + 200);
    const int ch = c.deviceChannels;
    const std::size_t lo = expectFrames / 10, hi = expectFrames * 9 / 10;
    for (int k = 0; k < std::min(ch, 2); ++k) {
      EXPECT_NEAR(rms(out, lo, hi, ch, k), amp * 32767 / std::sqrt(2.0), 150) << "channel " << k;
      int crossings = 0;
      for (std::size_t i = lo + 1; i < hi; ++i)
        crossings += (out[(i - 1) * ch + k] < 0) != (out[i * ch + k] < 0);
      EXPECT_NEAR(crossings, 2 * hz * (hi - lo) / c.deviceRate, 2) << "channel " << k;
    }
    for (int k = 2; k < ch; ++k) EXPECT_EQ(rms(out, 0, expectFrames, ch, k), 0);
    // Ends where the clip does, to the frame.
    EXPECT_GT(rms(out, expectFrames - 40, expectFrames - 1, ch), 0);
    EXPECT_EQ(rms(out, expectFrames + 1, expectFrames + 200, ch), 0);
  }
}

TEST(AudioVoiceMix, StreamedLoopJoinsWithoutASeam) {
  testing_support::TempDir dir;
  // Not a whole number of file blocks or windows, so every wrap lands somewhere new.
  const std::size_t frames = 5003;
  const auto one = sine(22050, 1, 440, double(frames) / 22050, 0.6);
  audio_test::WavLayout layout;
  layout.rate = 22050;
  layout.data = audio_test::pcm16(one);
  audio_test::writeFile(dir.path() / "loop.wav", audio_test::wavBytes(layout));
  auto streamed = loadWav(dir.path() / "loop.wav", "loop", 0);
  ASSERT_TRUE(streamed && streamed->streamed());
  EXPECT_EQ(streamed->heldBytes(), 0u);
  // The same sound written out three times over, held in memory and played once.
  std::vector<std::int16_t> thrice;
  for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), one.begin(), one.end());
  auto held = std::make_shared<const AudioClip>("thrice", 22050, 1, thrice);

  Mixer a(44100, 2), b(44100, 2);
  const std::size_t n = 3 * frames * 2 - 40;
  const auto looped = play(a, streamed, n, true);
  const auto straight = play(b, held, n);
  int worst = 0;
  for (std::size_t i = 0; i < looped.size(); ++i)
    worst = std::max(worst, std::abs(looped[i] - straight[i]));
  EXPECT_LE(worst, 1) << "the loop's seam is heard";
}

TEST(AudioVoiceMix, AFileCutUnderAStreamedVoiceEndsItWithItsReason) {
  testing_support::TempDir dir;
  const auto path = dir.path() / "long.wav";
  audio_test::WavLayout layout;
  layout.rate = 22050;
  layout.data = audio_test::pcm16(sine(22050, 1, 440, 2.0, 0.5));
  const auto bytes = audio_test::wavBytes(layout);
  audio_test::writeFile(path, bytes);
  auto clip = loadWav(path, "long", 0);
  ASSERT_TRUE(clip && clip->streamed());

  Mixer m(44100, 2);
  std::string problem;
  Mixer::Voice v = m.start(clip, true, 1, problem);
  ASSERT_TRUE(v);
  std::vector<std::int16_t> out(2 * 4096);
  m.mix(out.data(), 4096);
  EXPECT_GT(rms(out, 0, 4096, 2), 1000);
  // Cut to a tenth of a second: the voice plays what it had, then falls silent.
  fs::resize_file(path, 44 + 2 * 2205);
  for (int i = 0; i < 40 && Mixer::active(v); ++i) m.mix(out.data(), 4096);
  EXPECT_FALSE(Mixer::active(v));
  EXPECT_EQ(v->state.load(), Mixer::Control::Failed);
  EXPECT_NE(v->problem.find("cut short"), std::string::npos) << v->problem;
  m.mix(out.data(), 4096);
  EXPECT_EQ(rms(out, 0, 4096, 2), 0);
  m.collect();

  // Starting again finds the file short of what its header promises, and says so.
  EXPECT_FALSE(m.start(clip, true, 1, problem));
  EXPECT_NE(problem.find("truncated"), std::string::npos) << problem;
  // Or gone altogether.
  fs::remove(path);
  EXPECT_FALSE(m.start(clip, true, 1, problem));
  EXPECT_FALSE(problem.empty());
}
