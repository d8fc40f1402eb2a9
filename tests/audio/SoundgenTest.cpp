// The generated game sounds: every clip the sound tables need is there, loads, has a sensible
// length, is audible without clipping, tunes loop without a jump, and the generator repeats itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/log/Log.h"
#include "tests/audio/WavFiles.h"
#include "tests/support/ShellQuote.h"
#include "tests/support/TempDir.h"

using namespace engine;
using audio_test::allFrames;
namespace fs = std::filesystem;

namespace {

// The environment names the build's generated folder; the compiled-in one is the fallback.
fs::path generatedSounds() {
  // An empty variable counts as unset: `dir` is tested first, so `*dir` is read only when there is
  // a string. The variable names the folder above, hence the added "sounds", while the compiled-in
  // path is already the sounds folder.
  const char* dir = std::getenv("FLETCH_GENERATED_DIR");
  return dir && *dir ? fs::path(dir) / "sounds" : fs::path(FLETCH_GENERATED_SOUNDS);
}

// One clip as the index must list it. The id is both the key in the index and the file's stem, and
// `music` also picks the length limits and whether the clip must be streamed.
struct Expected {
  const char* id;
  const char* table;
  int slot;
  bool music;
};

// Written out here, not read from the generator, so a clip it forgets shows up.
const Expected kExpected[] = {
    {"Button", "InGameSounds", 1, false},
    {"Win", "InGameSounds", 2, false},
    {"Star1", "InGameSounds", 3, false},
    {"Star2", "InGameSounds", 4, false},
    {"Star3", "InGameSounds", 5, false},
    {"Fail", "InGameSounds", 6, false},
    {"ArrowPull", "InGameSounds", 7, false},
    {"ArrowRelease", "InGameSounds", 8, false},
    {"Miss", "InGameSounds", 9, false},
    {"ArrowShotOnBoard", "InGameSounds", 10, false},
    {"ArrowShotOutSideBoard", "InGameSounds", 11, false},
    {"scoreGain", "InGameSounds", 12, false},
    {"CenterShot", "InGameSounds", 13, false},
    {"Fruit1", "InGameSounds", 14, false},
    {"Fruit2", "InGameSounds", 15, false},
    {"ForestTheme", "InGameSounds", 16, true},
    {"CityTheme", "InGameSounds", 17, true},
    {"SeaTheme", "InGameSounds", 18, true},
    {"PlayBG", "InGameSounds", 19, true},
    {"Horn", "InGameSounds", 20, false},
    {"Car1", "InGameSounds", 21, false},
    {"Car2", "InGameSounds", 22, false},
    {"AchScore", "InGameSounds", 23, false},
    {"Boat", "InGameSounds", 24, false},
    {"OutOfArrow", "InGameSounds", 25, false},
    {"Parachut", "InGameSounds", 26, false},
    {"Pot", "InGameSounds", 27, false},
    {"WindMill", "InGameSounds", 28, false},
    {"Score", "InGameSounds", 29, false},
    {"Plane", "InGameSounds", 30, false},
    {"MenuBG", "MenuSounds", 0, true},
    {"MenuButton", "MenuSounds", 1, false},
    {"MenuRestBtn", "MenuSounds", 2, false},
};

// Parsing runs with exceptions off, so an absent or malformed index comes back as a discarded
// value. Callers must check is_object() before they look anything up in it.
nlohmann::json readIndex(const fs::path& dir) {
  std::ifstream in(dir / "sounds.json");
  return nlohmann::json::parse(in, nullptr, false);
}

// Summed in double so a long tune doesn't lose its quiet samples. An empty clip would give NaN,
// which fails the "audible" check as it should.
double rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Scaled to 16-bit steps: 0.5 gives 16384, a sample of 32767 gives 32767 and one of -32768 gives
// 32768. A limit of "below 32767" therefore rejects full scale on either side.
int peak(const std::vector<float>& samples) {
  float p = 0;
  for (float s : samples) p = std::max(p, std::abs(s));
  return static_cast<int>(std::lround(p * 32768));
}

// A file that can't be opened reads as an empty string, so a clip absent from the built folder
// differs from any output that has content.
std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(AudioSoundgen, EveryClipIsThereAudibleAndOfSensibleLength) {
  const fs::path dir = generatedSounds();
  const nlohmann::json index = readIndex(dir);
  ASSERT_TRUE(index.is_object()) << "no index in " << dir;
  const auto& sounds = index["sounds"];
  // Together with the lookup of each id below, equal counts mean the index has no clip beyond the
  // table.
  EXPECT_EQ(sounds.size(), std::size(kExpected));
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.id);
    ASSERT_TRUE(sounds.contains(e.id));
    const auto& entry = sounds[e.id];
    EXPECT_EQ(entry["table"], e.table);
    EXPECT_EQ(entry["slot"], e.slot);
    EXPECT_EQ(entry["music"], e.music);
    EXPECT_EQ(entry["file"], std::string(e.id) + ".wav");

    log::Capture cap;
    auto clip = loadWav(dir / entry["file"].get<std::string>(), e.id);
    ASSERT_TRUE(clip) << cap.dump();
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->sampleRate(), index["sampleRate"].get<int>());
    EXPECT_NEAR(clip->length(), entry["seconds"].get<double>(), 0.001);
    if (e.music) {
      EXPECT_GE(clip->length(), 6.0);
      EXPECT_LE(clip->length(), 16.0);
    } else {
      EXPECT_GE(clip->length(), 0.04);
      EXPECT_LE(clip->length(), 2.0);
    }
    EXPECT_EQ(clip->streamed(), e.music) << "the music is read as it plays, effects are held";
    // allFrames shrinks its result to what the reader delivered, so the size check proves that a
    // streamed file can be read to its end. Samples equal frames here because the clip was just
    // checked to be mono.
    const std::vector<float> samples = allFrames(clip);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(clip->frames()));
    EXPECT_GT(rms(samples), 0.02) << "audible";
    EXPECT_LT(peak(samples), 32767) << "no clipping";
    EXPECT_GT(peak(samples), 8000);
  }
}

// Loops are picked by the index's own flag, not by kExpected. The count at the end keeps the test
// from passing with nothing checked if the flags went missing.
TEST(AudioSoundgen, LoopsJoinWithoutAJump) {
  const fs::path dir = generatedSounds();
  const nlohmann::json index = readIndex(dir);
  ASSERT_TRUE(index.is_object());
  int loops = 0;
  for (const auto& [id, entry] : index["sounds"].items()) {
    if (!entry["loop"].get<bool>()) continue;
    SCOPED_TRACE(id);
    ++loops;
    auto clip = loadWav(dir / entry["file"].get<std::string>(), id);
    ASSERT_TRUE(clip);
    const std::vector<float> s = allFrames(clip);
    ASSERT_FALSE(s.empty());
    // The step from the last sample to the first must look like any other step in the clip.
    double typical = 0;
    // Despite its name this is the largest step, not an average. If it is 0.10, a seam of 0.08
    // passes and one of 0.12 fails.
    for (std::size_t i = 1; i < s.size(); ++i)
      typical = std::max(typical, std::fabs(double(s[i]) - s[i - 1]));
    const double seam = std::fabs(double(s.front()) - s.back());
    EXPECT_LE(seam, typical) << "seam " << seam << " vs largest step " << typical;
    // The first limit is relative, so a clip with big jumps of its own would excuse a big seam.
    // This one holds whatever the clip contains.
    EXPECT_LT(seam, 0.25);
  }
  EXPECT_GE(loops, 5) << "the five tunes at least";
}

TEST(AudioSoundgen, IdsResolveThroughTheIndex) {
  ClipLibrary library;
  // The parent folder is searched, because the path form below carries "sounds/" itself. A bare id
  // has no folder or extension, and both forms must lead to a clip of the same length.
  library.setSearchDirs({generatedSounds().parent_path()});
  log::Capture cap;
  for (const char* id : {"ArrowRelease", "ForestTheme", "MenuBG"}) {
    SCOPED_TRACE(id);
    auto byId = library.get(id);
    ASSERT_TRUE(byId) << cap.dump();
    EXPECT_EQ(byId->frames(), library.get(std::string("sounds/") + id + ".wav")->frames());
  }
}

TEST(AudioSoundgen, OutputIsTheSameOnEveryRun) {
  testing_support::TempDir out;
  // Both paths go through a shell, so they are quoted to survive spaces.
  const std::string cmd = testing_support::shellQuote(FLETCH_SOUNDGEN) + " " +
                          testing_support::shellQuote(out.path().string());
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const fs::path built = generatedSounds();
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(out.path())) {
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files' bytes on a mismatch.
    EXPECT_TRUE(fileBytes(entry.path()) == fileBytes(built / entry.path().filename()));
  }
  // The loop sees only what this run wrote, so a clip the generator skipped shows up only here: 33
  // clips and the index make 34.
  EXPECT_EQ(files, std::size(kExpected) + 1);  // the clips and the index
}
