// The clip table and the music source: level music by level set, the menu music, slots that
// cannot play, and the music source's restart, stop and resume.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "gameplay/GameManager.h"
#include "shell/BGSoundManager.h"
#include "shell/SoundManager.h"
#include "tests/shell/SoundRig.h"

using shell_test::clipOf;
using shell_test::SoundRig;

namespace {

// What the music source is looping, or "" when it is silent.
std::string music(engine::World& world) {
  BGSoundManager* bg = BGSoundManager::_instance.get();
  if (!bg || &bg->world() != &world || !bg->source().isPlaying()) return "";
  EXPECT_TRUE(bg->source().loop());
  return bg->source().clip().name;
}

class LevelMusic : public ::testing::Test {};

}  // namespace

TEST_F(LevelMusic, LevelNumberChoosesTheThemeOfItsSet) {
  struct Case {
    int level;
    const char* slot;
  };
  // Both ends of each set, numbers next to one another in different sets, and outside 1..50.
  const Case cases[] = {
      {1, "s16"}, {30, "s16"}, {46, "s16"}, {29, "s18"}, {4, "s18"},  {50, "s18"},
      {7, "s17"}, {37, "s17"}, {6, "s16"},  {0, "s19"},  {51, "s19"}, {-3, "s19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SoundRig rig;
    AudioClipManager* table = rig.levelTable();
    GameManager::lvlNumber = c.level;
    table->Play(InGameSounds::BG, 0.3f);
    EXPECT_EQ(music(rig.world), c.slot);
    // Music is never a pool effect, and keeps the music source's own volume.
    EXPECT_TRUE(SoundManager::Instance(rig.world)->AudioSources.empty());
    EXPECT_FLOAT_EQ(BGSoundManager::Instance(rig.world)->source().volume(), 0.75f);
  }
}

TEST_F(LevelMusic, ASetWithoutItsThemeSlotLeavesTheMusicAsItWas) {
  SoundRig rig;
  // 17 slots reach the forest theme (16) but not the sea theme (18).
  AudioClipManager* table = rig.levelTable(0.5, 17);
  GameManager::lvlNumber = 29;
  table->Play(InGameSounds::BG);
  EXPECT_EQ(music(rig.world), "");

  GameManager::lvlNumber = 30;
  table->Play(InGameSounds::BG);
  rig.step(3);
  rig.log.clear();
  GameManager::lvlNumber = 29;
  table->Play(InGameSounds::BG);
  EXPECT_EQ(music(rig.world), "s16");
  EXPECT_GT(BGSoundManager::Instance(rig.world)->source().time(), 0.0);
  EXPECT_TRUE(rig.log.lines().empty()) << rig.log.dump();
}

TEST(ClipTable, SlotsThatCannotPlay) {
  SoundRig rig;
  AudioClipManager* table = rig.table({"s0", "", "s2"});
  table->Sounds.push_back(engine::AudioClipRef("no_such_clip_anywhere"));
  struct Case {
    int index;
    bool playable;
  };
  const Case cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {4, false}, {-1, false}};
  for (const Case& c : cases) EXPECT_EQ(table->canPlay(c.index), c.playable) << c.index;

  // Nothing plays and nothing is made for any of them.
  for (int id : {1, 3, 4, -1, 30}) table->Play(id);
  table->Play(InGameSounds::Plane, 1.0f);
  EXPECT_EQ(SoundManager::_instance.get(), nullptr);
}

TEST(ClipTable, EffectsGoToThePoolAtTheirVolume) {
  SoundRig rig;
  AudioClipManager* table = rig.levelTable(0.25);
  table->Play(InGameSounds::Horn, 0.2f);
  table->Play(MenuSounds::Button);  // the pause page's switch in a level: slot 1, the level's click
  SoundManager* pool = SoundManager::Instance(rig.world);
  ASSERT_EQ(pool->AudioSources.size(), 2u);
  EXPECT_FLOAT_EQ(pool->AudioSources[0]->source()->volume(), 0.2f);
  EXPECT_FLOAT_EQ(pool->AudioSources[1]->source()->volume(), 1.0f);
  EXPECT_EQ(music(rig.world), "");
}

TEST(ClipTable, DelayedPlayWaitsOneStepAtHalfVolume) {
  SoundRig rig;
  AudioClipManager* table = rig.levelTable(0.25);
  table->startRoutine(table->PlaywithDelay(27));
  EXPECT_EQ(SoundManager::_instance.get(), nullptr);
  rig.step();
  SoundManager* pool = SoundManager::Instance(rig.world);
  ASSERT_EQ(pool->AudioSources.size(), 1u);
  EXPECT_FLOAT_EQ(pool->AudioSources[0]->source()->volume(), 0.5f);
}

TEST(ClipTable, InstanceIsTheTableOfTheLoadedScene) {
  SoundRig rig;
  EXPECT_EQ(AudioClipManager::Instance(), nullptr);
  AudioClipManager* first = rig.table({"s0"});
  EXPECT_EQ(AudioClipManager::Instance(), first);
  first->Play(MenuSounds::BG);  // makes the music source, which outlives scenes

  first->object().destroy();
  rig.step();
  EXPECT_EQ(AudioClipManager::Instance(), nullptr);
  AudioClipManager* next = rig.table({"s0"});
  EXPECT_EQ(AudioClipManager::Instance(), next);
}

TEST(MenuMusic, PlayingTheSameClipAgainRestartsIt) {
  SoundRig rig;
  AudioClipManager* table = rig.table({"menu", "click"});
  table->Play(MenuSounds::BG);
  BGSoundManager* bg = BGSoundManager::Instance(rig.world);
  rig.step(20);
  EXPECT_GT(bg->source().time(), 0.3);
  table->Play(MenuSounds::BG);
  EXPECT_EQ(bg->source().time(), 0.0);
  rig.step(1);
  EXPECT_EQ(music(rig.world), "menu");
  EXPECT_NEAR(bg->source().time(), 1.0 / 60, 1e-4);
}

TEST(MenuMusic, SourceStopsResumesFromTheStartAndKeepsItsVolume) {
  SoundRig rig;
  BGSoundManager* bg = BGSoundManager::Instance(rig.world);
  EXPECT_EQ(bg->object().name(), "BGSoundManager");
  EXPECT_TRUE(rig.world.keptOnLoad(bg->object()));
  EXPECT_FLOAT_EQ(bg->source().volume(), 0.75f);

  bg->PlayAudioClip(clipOf("theme", 0.5));
  EXPECT_EQ(bg->bgAudioSource.get(), &bg->source());
  rig.step(10);
  bg->StopPlaying();
  EXPECT_EQ(music(rig.world), "");
  bg->ResumeSound();
  EXPECT_EQ(music(rig.world), "theme");
  EXPECT_EQ(bg->source().time(), 0.0);

  // The loop goes round rather than ending.
  rig.step(45);
  EXPECT_EQ(music(rig.world), "theme");
  EXPECT_NEAR(bg->source().time(), 0.25, 1e-4);

  bg->IsMute(true);
  EXPECT_TRUE(bg->IsMute());
  bg->SetVolume(100.0f);
  EXPECT_FLOAT_EQ(bg->source().volume(), 1.0f);
}
