// Clips by path or id across the sound folders, loaded once, and the names a scene may not use.
#include <gtest/gtest.h>

#include "engine/audio/AudioClipRef.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/log/Log.h"
#include "tests/audio/WavFiles.h"
#include "tests/support/TempDir.h"

using namespace engine;
using namespace audio_test;

namespace {

// Two sound folders as the game has them: generated first, content second.
struct Folders {
  // The order of these members matters: both folder paths are built from root.path(), so root has
  // to be initialised first. Being first, it is also destroyed last, after the library.
  testing_support::TempDir root;
  std::filesystem::path generated = root.path() / "generated";
  std::filesystem::path content = root.path() / "content";
  ClipLibrary library;
  Folders() {
    // Each clip gets its own frame count, so a test can tell from frames() alone which file was
    // loaded. Both.wav is 100 frames here and 200 in the content folder.
    writeClip(generated / "sounds" / "Both.wav", 100);
    writeClip(content / "sounds" / "Both.wav", 200);
    writeClip(content / "sounds" / "OnlyContent.wav", 300);
    writeClip(generated / "sounds" / "Twang.wav", 400);
    writeFile(generated / "sounds" / "sounds.json",
              std::vector<std::uint8_t>(index.begin(), index.end()));
    library.setSearchDirs({generated, content});
  }
  // Escape is a listed id whose file climbs out of the sound folder, so the index itself supplies
  // an unsafe path, not only the caller.
  static constexpr std::string_view index =
      R"({"sounds": {"ArrowPull": {"file": "Twang.wav"}, "Escape": {"file": "../../x.wav"}}})";
};

// Collects the codec's complaints so that a test can count them. The object and template lookups
// answer with nothing, as reading a clip name should not need them.
struct RecordingContext : FieldContext {
  std::vector<std::string> errors;
  SceneObject* resolveObject(std::string_view) override { return nullptr; }
  std::optional<Template> resolveTemplate(std::string_view) override { return std::nullopt; }
  void error(const std::string& m) override { errors.push_back(m); }
};

}  // namespace

TEST(AudioLibrary, FindsByPathOrIdFirstFolderFirst) {
  Folders f;
  struct Case {
    const char* name;
    std::int64_t frames;
  };
  for (const Case& c : {Case{"sounds/Both.wav", 100}, Case{"sounds/OnlyContent.wav", 300},
                        Case{"ArrowPull", 400}}) {
    SCOPED_TRACE(c.name);
    log::Capture cap;
    auto clip = f.library.get(c.name);
    ASSERT_TRUE(clip) << cap.dump();
    EXPECT_EQ(clip->frames(), c.frames);
    // Compares the returned pointers, not the samples: a second load of the same file would give
    // an equal clip at another address and fail here.
    EXPECT_EQ(f.library.get(c.name), clip) << "loaded once, then shared";
  }
}

TEST(AudioLibrary, MissingAndUnsafeNamesWarnOnceAndStayNull) {
  Folders f;
  for (const char* name : {"sounds/Nope.wav", "NoSuchId", "../content/sounds/Both.wav",
                           "/etc/passwd", "sounds/../../x.wav", "Escape"}) {
    SCOPED_TRACE(name);
    log::Capture cap;
    EXPECT_FALSE(f.library.get(name));
    // The second request has to fail as well but add no message, so the library must remember a
    // name it has already refused.
    EXPECT_FALSE(f.library.get(name));
    EXPECT_EQ(cap.count(name), 1) << cap.dump();
  }
}

// Sound tables are outside data too: an entry naming a folder, or a table that is one, is
// skipped with a warning and the game plays on silently.
TEST(AudioLibrary, AFolderWhereASoundBelongsStaysSilent) {
  testing_support::TempDir root;
  const auto dir = root.path() / "a";
  std::filesystem::create_directories(dir / "sounds" / "Folder.wav");
  const std::string_view index = R"({"sounds": {"Thud": {"file": "Folder.wav"}}})";
  writeFile(dir / "sounds" / "sounds.json", std::vector<std::uint8_t>(index.begin(), index.end()));
  const auto other = root.path() / "b";
  std::filesystem::create_directories(other / "sounds" / "sounds.json");
  ClipLibrary library;
  // The folder with the unusable index comes first, so the search has to get past it to find Thud
  // in the second folder's table.
  library.setSearchDirs({other, dir});
  log::Capture cap;
  EXPECT_FALSE(library.get("Thud"));
  EXPECT_FALSE(library.get("sounds/Folder.wav"));
  EXPECT_TRUE(cap.contains(log::Level::Warning, "is a directory")) << cap.dump();
  EXPECT_TRUE(cap.contains(log::Level::Warning, "sound index")) << cap.dump();
}

TEST(AudioLibrary, SceneFilesNameClipsByStringOrNull) {
  struct Case {
    const char* json;
    const char* name;  // expected name, or null when the field is refused
  };
  for (const Case& c :
       {Case{R"("sounds/Draw.wav")", "sounds/Draw.wav"}, Case{R"("Pot")", "Pot"}, Case{"null", ""},
        Case{"3", nullptr}, Case{R"("../x.wav")", nullptr}, Case{R"("/abs.wav")", nullptr}}) {
    SCOPED_TRACE(c.json);
    RecordingContext ctx;
    // Starts with a name already set, so the null case shows that reading clears the field to an
    // empty name instead of leaving it alone.
    AudioClipRef ref("before");
    Codec<AudioClipRef>::read(ref, Json::parse(c.json), ctx);
    if (c.name) {
      EXPECT_TRUE(ctx.errors.empty());
      EXPECT_EQ(ref.name, c.name);
      // Writing must give back the same JSON, so an empty name turns into null again, not into an
      // empty string.
      EXPECT_EQ(Codec<AudioClipRef>::write(ref), Json::parse(c.json));
    } else {
      EXPECT_EQ(ctx.errors.size(), 1u);
    }
  }
}
