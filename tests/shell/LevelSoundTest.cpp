// Sound through real scene files and the generated clips: the level and menu clip tables follow
// the identifiers slot for slot, a level plays the theme of its set, and a scene change cuts
// off effects but not the music.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "gameplay/GameManager.h"
#include "shell/BGSoundManager.h"
#include "shell/SoundManager.h"
#include "tests/harness/GameHarness.h"
#include "tests/shell/SoundRig.h"

namespace {

std::string dataFile(const std::string& name) {
  return std::string(FLETCH_SHELL_TEST_DATA) + "/" + name;
}

// table name -> slot -> clip id, from the generator's index.
std::map<std::string, std::map<int, std::string>> generatedSlots() {
  std::ifstream in(std::string(FLETCH_GENERATED_SOUNDS) + "/sounds.json");
  const nlohmann::json index = nlohmann::json::parse(in);
  std::map<std::string, std::map<int, std::string>> out;
  for (const auto& [id, entry] : index.at("sounds").items())
    out[entry.at("table").get<std::string>()][entry.at("slot").get<int>()] = id;
  return out;
}

std::string music() {
  BGSoundManager* bg = BGSoundManager::_instance.get();
  return bg && bg->source().isPlaying() ? bg->source().clip().name : "";
}

class LevelSound : public ::testing::Test {
 protected:
  LevelSound() {
    GameManager::isCameFromStarting = true;  // the level number below stands
  }
  void openLevel(int level) {
    GameManager::lvlNumber = level;
    ASSERT_TRUE(game.open(dataFile("level.json"))) << game.log().dump();
    game.step();
  }
  void load(const std::string& file) {
    game.world().requestScene(dataFile(file));
    game.step();
  }
  testing_support::GameHarness game;
};

// Every slot of a table names the generated clip of that identifier, and it loads.
void expectLaidOutBy(AudioClipManager& table, const std::map<int, std::string>& slots, int size) {
  ASSERT_EQ(static_cast<int>(table.Sounds.size()), size);
  for (int i = 0; i < size; ++i) {
    SCOPED_TRACE(i);
    auto it = slots.find(i);
    if (it == slots.end()) {
      EXPECT_FALSE(table.canPlay(i));
      continue;
    }
    EXPECT_EQ(table.Sounds[static_cast<std::size_t>(i)].name, it->second);
    EXPECT_TRUE(table.canPlay(i));
  }
}

}  // namespace

TEST_F(LevelSound, ClipTablesFollowTheIdentifiers) {
  const auto slots = generatedSlots();
  ASSERT_NO_FATAL_FAILURE(openLevel(2));
  AudioClipManager* level = AudioClipManager::Instance();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->object().name(), "LevelSound");
  expectLaidOutBy(*level, slots.at("InGameSounds"), 31);
  EXPECT_EQ(slots.at("InGameSounds").count(0), 0u);  // BG is a request, not a clip

  load("menu.json");
  AudioClipManager* menu = AudioClipManager::Instance();
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu, level);
  expectLaidOutBy(*menu, slots.at("MenuSounds"), 3);
  EXPECT_FALSE(game.log().contains(engine::log::Level::Warning, "audio")) << game.log().dump();
}

TEST_F(LevelSound, LevelStartPlaysTheThemeOfTheLevelsSet) {
  struct Case {
    int level;
    const char* theme;
  };
  // 30 is a forest level and 29 a sea level, though they sit side by side.
  const Case cases[] = {{30, "ForestTheme"}, {29, "SeaTheme"}, {7, "CityTheme"}, {51, "PlayBG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ASSERT_NO_FATAL_FAILURE(openLevel(c.level));
    EXPECT_EQ(music(), c.theme);
    EXPECT_TRUE(BGSoundManager::_instance->source().loop());
  }
}

TEST_F(LevelSound, SceneChangeCutsOffEffectsButNotTheMusic) {
  ASSERT_NO_FATAL_FAILURE(openLevel(30));
  AudioClipManager::Instance()->Play(InGameSounds::Pot);  // 0.7 s, 42 frames
  SoundManager* pool = SoundManager::_instance.get();
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool->AudioSources.size(), 1u);
  PlaySound* member = pool->AudioSources[0].get();
  game.step(10);
  ASSERT_TRUE(member->source()->isPlaying());

  load("quiet.json");
  EXPECT_EQ(SoundManager::_instance.get(), pool);
  EXPECT_FALSE(member->source()->isPlaying());
  EXPECT_TRUE(member->isPlayingClip);  // still taken until its wait ends
  EXPECT_EQ(music(), "ForestTheme");
  EXPECT_EQ(AudioClipManager::Instance(), nullptr);
  AudioClipManager::Instance(game.world());  // asking again in a scene without one is harmless

  game.step(29);  // frame 40 of the clip's 42
  EXPECT_TRUE(member->isPlayingClip);
  game.step(3);
  EXPECT_FALSE(member->isPlayingClip);

  // A reload of the same scene counts as a change too.
  load("level.json");
  ASSERT_NE(AudioClipManager::Instance(), nullptr);
  AudioClipManager::Instance()->Play(InGameSounds::Win);
  game.step(5);
  load("level.json");
  EXPECT_EQ(pool->AudioSources.size(), 1u);
  EXPECT_FALSE(member->source()->isPlaying());
}
