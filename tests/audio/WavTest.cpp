// WAV decoding: the formats we accept, the exact length, and every kind of bad file giving a
// warning and no clip instead of a crash.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/log/Log.h"
#include "tests/audio/WavFiles.h"
#include "tests/support/TempDir.h"

using namespace engine;
using namespace audio_test;

namespace {

// `layout` is what gets written to disk; the fields after it are what the loaded clip must report.
// The braces in goodCases fill a layout in the order format, channels, rate, bits, data.
struct GoodCase {
  const char* name;
  WavLayout layout;
  int channels;
  std::int64_t frames;
  std::vector<int> firstSamples;  // as played, in steps of 1/32768
};

// Takes ints so that values above 127 and characters can be listed without casts; each keeps its
// low 8 bits.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int x : v) out.push_back(static_cast<std::uint8_t>(x));
  return out;
}

std::vector<GoodCase> goodCases() {
  std::vector<GoodCase> c;
  c.push_back({"mono16",
               {1, 1, 44100, 16, pcm16({0, 1000, -1000, 32767, -32768})},
               1,
               5,
               {0, 1000, -1000, 32767, -32768}});
  c.push_back(
      {"stereo16", {1, 2, 22050, 16, pcm16({100, -100, 200, -200})}, 2, 2, {100, -100, 200, -200}});
  // 8-bit is unsigned around 128.
  c.push_back({"mono8", {1, 1, 8000, 8, bytesOf({128, 255, 0})}, 1, 3, {0, 32512, -32768}});
  // 24-bit keeps its low byte too (-32512.004 here).
  c.push_back({"mono24",
               {1, 1, 48000, 24, bytesOf({0x00, 0x10, 0x27, 0xFF, 0xFF, 0x80})},
               1,
               2,
               {10000, -32512}});
  // Little-endian, so the first sample is 0x40000000, and divided by 65536 that is 16384. The
  // second, 0x80000000, is the most negative value and gives -32768.
  c.push_back({"mono32",
               {1, 1, 44100, 32, bytesOf({0, 0, 0, 0x40, 0, 0, 0, 0x80})},
               1,
               2,
               {16384, -32768}});
  // Float 1.0 and -0.5; 2.0 is clamped.
  c.push_back({"float32",
               {3, 1, 44100, 32, bytesOf({0, 0, 0x80, 0x3F, 0, 0, 0, 0xBF, 0, 0, 0, 0x40})},
               1,
               3,
               {32768, -16384, 32768}});
  // The format tag alone doesn't say PCM here; that stands in the sub-format, which wavBytes
  // writes into the longer 40-byte format chunk.
  c.push_back({"extensible16", {0xFFFE, 1, 44100, 16, pcm16({7, 8})}, 1, 2, {7, 8}});
  GoodCase padded{"oddChunkBeforeFormat", {1, 1, 44100, 16, pcm16({5, 6, 7})}, 1, 3, {5, 6, 7}};
  // The chunk declares 3 bytes but takes 4 with its pad. A loader that skipped only 3 would look
  // for "fmt " one byte too early.
  padded.layout.extraChunkFirst = true;
  c.push_back(padded);
  // A trailing half frame is dropped rather than read as a sample.
  GoodCase partial{"partialLastFrame", {1, 2, 44100, 16, pcm16({1, 2, 3})}, 2, 1, {1, 2}};
  c.push_back(partial);
  return c;
}

}  // namespace

TEST(AudioWav, DecodesTheFormatsWeAccept) {
  testing_support::TempDir dir;
  for (const GoodCase& c : goodCases()) {
    SCOPED_TRACE(c.name);
    const auto path = dir.path() / (std::string(c.name) + ".wav");
    writeFile(path, wavBytes(c.layout));
    // Opened just before the load, so the check for no lines at all covers this one file.
    log::Capture cap;
    auto clip = loadWav(path, c.name);
    ASSERT_TRUE(clip) << cap.dump();
    EXPECT_TRUE(cap.lines().empty()) << cap.dump();
    EXPECT_EQ(clip->name(), c.name);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->sampleRate(), static_cast<int>(c.layout.rate));
    EXPECT_EQ(clip->frames(), c.frames);
    // Rounded down to whole frames: partialLastFrame has 6 data bytes and 4-byte frames, so 6 - 6
    // % 4 = 4 bytes are held.
    EXPECT_EQ(clip->heldBytes(),
              c.layout.data.size() - c.layout.data.size() % (c.channels * c.layout.bits / 8))
        << "kept as the file has it";
    std::vector<int> first;
    // Rounding to the nearest step is what lets the 24-bit sample of about -32512.004 match
    // -32512.
    for (float v : allFrames(clip)) first.push_back(static_cast<int>(std::lround(v * 32768)));
    first.resize(c.firstSamples.size());
    EXPECT_EQ(first, c.firstSamples);
  }
}

TEST(AudioWav, LengthIsExactlyFramesOverRate) {
  testing_support::TempDir dir;
  struct Case {
    std::size_t frames;
    std::uint32_t rate;
    double seconds;
  };
  // No frames at all is a valid clip of length 0, not a bad file. The comparison is made at double
  // precision, so a length computed in float would miss 0.4.
  for (const Case& c : {Case{17640, 44100, 0.4}, Case{22050, 22050, 1.0}, Case{1, 8000, 0.000125},
                        Case{0, 44100, 0.0}, Case{33075, 44100, 0.75}}) {
    SCOPED_TRACE(c.frames);
    const auto path = dir.path() / "len.wav";
    writeClip(path, c.frames, c.rate);
    auto clip = loadWav(path, "len");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frames(), static_cast<std::int64_t>(c.frames));
    EXPECT_DOUBLE_EQ(clip->length(), c.seconds);
  }
}

TEST(AudioWav, BadFilesWarnAndGiveNoClip) {
  testing_support::TempDir dir;
  // 100 mono frames make 200 data bytes after a 44-byte header, 244 in all. The cuts below count
  // from that: 12 bytes end after "WAVE", 30 end inside the format chunk, and 234 leave 190 of the
  // 200 data bytes promised.
  const std::vector<std::uint8_t> good = wavBytes({1, 1, 44100, 16, pcm16(squareWave(100))});
  auto cut = [&](std::size_t n) {
    return std::vector<std::uint8_t>(good.begin(), good.begin() + n);
  };
  // Each of these four layouts has one field the loader must refuse and is otherwise ordinary, so
  // the warning can only be about that field.
  WavLayout adpcm{2, 1, 44100, 16, pcm16({1, 2})};
  WavLayout threeChannels{1, 3, 44100, 16, pcm16({1, 2, 3})};
  WavLayout twelveBit{1, 1, 44100, 12, pcm16({1, 2})};
  WavLayout zeroRate{1, 1, 0, 16, pcm16({1, 2})};
  std::vector<std::uint8_t> noData(good.begin(), good.begin() + 36);  // RIFF + fmt, no data
  // The RIFF size of 12 covers "WAVE" and an empty data chunk, so the order of the chunks is what
  // is wrong here, not a length.
  std::vector<std::uint8_t> dataFirst = bytesOf(
      {'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0});
  // At 16 bytes this is longer than the 12-byte headerOnly case, so it is refused for its
  // signature and not for being too short. The zeros are characters, since a NUL would end the
  // string early.
  std::string png = "\x89PNG\r\n\x1a\n0000IHDR";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "too short"},
      {"headerOnly", cut(12), "no format chunk"},
      {"truncatedFormat", cut(30), "truncated"},
      {"truncatedData", cut(good.size() - 10), "truncated"},
      {"notWav", std::vector<std::uint8_t>(png.begin(), png.end()), "not a WAV"},
      {"compressed", wavBytes(adpcm), "compressed"},
      {"threeChannels", wavBytes(threeChannels), "channels"},
      {"twelveBit", wavBytes(twelveBit), "12-bit"},
      {"zeroRate", wavBytes(zeroRate), "sample rate"},
      {"noData", noData, "no sample data"},
      {"dataBeforeFormat", dataFirst, "before the format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.path() / (std::string(c.name) + ".wav");
    writeFile(path, c.bytes);
    log::Capture cap;
    EXPECT_FALSE(loadWav(path, c.name));
    // Exactly one line per bad file, so a loader that warned at several levels would fail. It is
    // an ASSERT because the next line reads element 0.
    ASSERT_EQ(cap.lines().size(), 1u) << cap.dump();
    EXPECT_EQ(cap.lines()[0].level, log::Level::Warning);
    // The warning must give the reason as well as the full path, so that each case fails for its
    // own cause and not for some earlier one.
    EXPECT_TRUE(cap.contains(c.reason)) << cap.dump();
    EXPECT_TRUE(cap.contains(path.string())) << cap.dump();
  }
}

TEST(AudioWav, MissingFileWarnsAndGivesNoClip) {
  testing_support::TempDir dir;
  log::Capture cap;
  // Only the level and the file's name are pinned down, not the wording of the reason.
  EXPECT_FALSE(loadWav(dir.path() / "nope.wav", "nope"));
  EXPECT_TRUE(cap.contains(log::Level::Warning, "nope.wav")) << cap.dump();
}
