// Pages around play: the score pop-up, the pause page and its buttons, the counter pulse.
#include "engine/audio/AudioSystem.h"
#include "engine/scene/SceneLibrary.h"
#include "gameplay/scaleAnim.h"
#include "tests/gameplay/LevelFixture.h"

namespace gameplay_test {
namespace {

// Shows the pages through UIManager and reads back what the player gets: active objects, labels,
// positions, sounds, the time scale and the paused flag. Each test opens level 2 and calls
// startPlaying() first, since a level opens paused with its board up. The pause page holds two
// brakes, the time scale and the flag, and leaving it by resume, home or retry has to put the time
// scale back to 1. The last test installs its own scene loader, so that a reload by name finds a
// test scene.
const char* kPopUp = "/Canvas/ScorePopUp";

struct PopCase {
  int score;
  const char* text;
  InGameSounds sound;
};

class ScorePopUp : public LevelTest, public ::testing::WithParamInterface<PopCase> {};

TEST_P(ScorePopUp, DropsInWithTheScoreOrAMiss) {
  open(2);
  startPlaying();
  UIManager::obj->ShowScore(GetParam().score);
  engine::SceneObject& pop = obj(kPopUp);
  EXPECT_TRUE(pop.activeSelf());
  EXPECT_EQ(text(kPopUp), GetParam().text);
  EXPECT_NEAR(pop.transform().position().y, 820.0f, 0.5f);  // just above the top edge
  // A third of a second is enough for the drop. The position read from here on is relative to the
  // parent, so 173 is not to be compared with the 820 above.
  game.step(20);
  EXPECT_NEAR(pop.transform().localPosition().x, 7.0f, 0.01f);
  EXPECT_NEAR(pop.transform().localPosition().y, 173.0f, 0.5f);
}

TEST_P(ScorePopUp, PlaysTheSoundOfItsScore) {
  open(2);
  startPlaying();
  const int slot = static_cast<int>(GetParam().sound);
  // The sound is pinned from both sides: with clips in the other slots only, nothing may play, and
  // with a clip in the expected slot alone, exactly one effect plays. The first half catches a
  // wrong sound, the second a missing one.
  clipTable([&](int i) { return i != slot; });
  UIManager::obj->ShowScore(GetParam().score);
  EXPECT_EQ(effectsPlaying(), 0);
  clipTable([&](int i) { return i == slot; });
  UIManager::obj->ShowScore(GetParam().score);
  EXPECT_EQ(effectsPlaying(), 1);
}

// 89 and 90 lie on either side of the step from the plain gain sound to the centre shot, and 0
// swaps the number for a word.
INSTANTIATE_TEST_SUITE_P(Scores, ScorePopUp,
                         ::testing::Values(PopCase{0, "missed", InGameSounds::Miss},
                                           PopCase{89, "+89", InGameSounds::scoreGain},
                                           PopCase{90, "+90", InGameSounds::CenterShot}),
                         [](const auto& info) {
                           return "Score" + std::to_string(info.param.score);
                         });

TEST_F(LevelTest, TheNormalCameraComesBackWithoutTheScorePopUp) {
  open(2);
  startPlaying();
  UIManager::obj->ShowScore(50);
  // Switched off by hand, so that the check for its return cannot pass on the state the scene
  // started in.
  obj("/Levels/T2/Rig/Main Camera").setActive(false);
  gm().SwitchNormalCamera();
  EXPECT_FALSE(obj(kPopUp).activeSelf());
  EXPECT_TRUE(active("/Levels/T2/Rig/Main Camera"));
  EXPECT_FALSE(active("/Levels/T2/Rig/Follow Camera"));
}

// The pause button sits at the top-right corner of the header.
constexpr glm::vec2 kPauseButton{1230, 682};

TEST_F(LevelTest, ThePauseButtonFreezesTheLevelAndTellsItsNumber) {
  open(2);
  startPlaying();
  tap(kPauseButton);
  EXPECT_TRUE(active("/Canvas/PausePage"));
  EXPECT_EQ(game.world().time().timeScale, 0.0f);
  EXPECT_TRUE(GameManager::paused);
  EXPECT_EQ(text("/Canvas/PausePage/Panel/Level"), "Level  -  2");
  EXPECT_EQ(text("/Canvas/PausePage/Panel/Sound/Label"), "Sound on");

  // Leaving must release both brakes; with the time scale left at 0 the level would stand still
  // although aiming is allowed again.
  UIManager::obj->OnpauseExit();
  EXPECT_FALSE(active("/Canvas/PausePage"));
  EXPECT_EQ(game.world().time().timeScale, 1.0f);
  EXPECT_FALSE(GameManager::paused);
}

TEST_F(LevelTest, TheResumeButtonOfThePausePageGoesBackToPlay) {
  open(2);
  startPlaying();
  UIManager::obj->OnPauseClick();
  game.step();
  engine::SceneObject& resume = obj("/Canvas/PausePage/Panel/Resume");
  // The tap point is taken from the button itself, so moving it in the scene does not break the
  // test. The tap arrives while time is stopped, so the buttons must not depend on scaled time.
  const glm::vec3 at = resume.transform().position();
  tap({at.x, at.y});
  EXPECT_FALSE(active("/Canvas/PausePage"));
  EXPECT_FALSE(GameManager::paused);
}

TEST_F(LevelTest, TheSoundSwitchTogglesTheMasterVolumeAndItsLabel) {
  open(2);
  startPlaying();
  auto& audio = game.world().system<engine::AudioSystem>();
  UIManager::obj->OnPauseClick();
  UIManager::obj->OnAudioClick();
  EXPECT_EQ(audio.listenerVolume(), 0.0f);
  EXPECT_EQ(text("/Canvas/PausePage/Panel/Sound/Label"), "Sound off");
  UIManager::obj->OnpauseExit();
  // The switch is global: the next pause shows it as it was left.
  UIManager::obj->OnPauseClick();
  EXPECT_EQ(text("/Canvas/PausePage/Panel/Sound/Label"), "Sound off");
  UIManager::obj->OnAudioClick();
  // Back at full volume after a single click, which shows that closing and reopening the page had
  // left the switch off.
  EXPECT_EQ(audio.listenerVolume(), 1.0f);
  EXPECT_EQ(text("/Canvas/PausePage/Panel/Sound/Label"), "Sound on");
}

TEST_F(LevelTest, TheHomeButtonAsksForTheMenu) {
  open(2);
  startPlaying();
  UIManager::obj->OnPauseClick();
  UIManager::obj->OnPausefrmHome();
  // Checked before the step that changes the scene: the click itself gives time back, so the menu
  // does not open frozen.
  EXPECT_EQ(game.world().time().timeScale, 1.0f);
  EXPECT_FALSE(GameManager::paused);
  game.step();
  EXPECT_EQ(game.world().sceneName(), "Menu");
}

TEST_F(LevelTest, TheCompleteAndFailPagesCoverThePausePage) {
  open(2);
  startPlaying();
  UIManager::obj->OnPauseClick();
  UIManager::obj->ShowFail();
  EXPECT_TRUE(active("/Canvas/FailPage"));
  EXPECT_FALSE(active("/Canvas/PausePage"));
  EXPECT_TRUE(GameManager::paused);
  UIManager::obj->ShowComplete();
  EXPECT_TRUE(active("/Canvas/CompletePage"));
  EXPECT_FALSE(active("/Canvas/FailPage"));
}

TEST_F(LevelTest, TheCounterPulsesOnceASecondUntilDisabled) {
  open(2);
  startPlaying();
  // With only the warning's slot filled, the number of playing effects counts warnings and nothing
  // else.
  clipTable([](int i) { return i == static_cast<int>(InGameSounds::OutOfArrow); });
  engine::SceneObject& counter = obj("/Canvas/Header/Arrows/Count");
  auto* pulse = counter.getComponent<scaleAnim>();
  pulse->setEnabled(true);
  EXPECT_EQ(effectsPlaying(), 1);  // the warning, with each growth
  game.step(30);
  EXPECT_NEAR(counter.transform().localScale().x, 1.1f, 0.01f);
  // The pulse grows the counter in its plane only; depth stays at 1.
  EXPECT_NEAR(counter.transform().localScale().z, 1.0f, 0.001f);
  game.step(32);
  EXPECT_NEAR(counter.transform().localScale().x, 1.0f, 0.01f);
  EXPECT_EQ(effectsPlaying(), 1);  // the second warning (the clip is 0.1 s)
  // This is frame 75, a quarter of a second into the second growth, so disabling has a partly
  // grown counter to snap back to exactly 1.
  game.step(13);
  pulse->setEnabled(false);
  EXPECT_EQ(counter.transform().localScale(), glm::vec3(1.0f));
  EXPECT_FALSE(pulse->isInvoking("scaleIn"));
  EXPECT_FALSE(pulse->isInvoking("scaleOut"));
  // Another full period: a tween or scheduled call that outlived the disabling would move the
  // scale here.
  game.step(60);
  EXPECT_EQ(counter.transform().localScale(), glm::vec3(1.0f));
}

}  // namespace
}  // namespace gameplay_test

namespace gameplay_test {
namespace {

// Retry reloads the scene by its name; here names are looked up among the test scenes.
TEST_F(LevelTest, RetryStartsTheSameLevelAgainWithAFreshArrowCount) {
  game.world().setSceneLoader([](engine::World& w, const std::string& name) {
    return engine::openSceneFile(w, dataFile(name + ".json"), name);
  });
  open(2);
  startPlaying();
  gm().DecremetArrow(nullptr);
  // Down from 4, so the 4 expected after the reload can only come from a fresh count.
  ASSERT_EQ(gm().Targets.ArrowCount, 3);
  UIManager::obj->OnPauseClick();
  UIManager::obj->retryClick();
  EXPECT_EQ(game.world().time().timeScale, 1.0f);
  game.step(2);
  // Two openings: the one by open() and the one by retry.
  EXPECT_EQ(game.log().count("opened scene \"play\""), 2) << game.log().dump();
  EXPECT_EQ(GameManager::lvlNumber, 2);
  EXPECT_EQ(gm().Targets.ArrowCount, 4);
  EXPECT_EQ(text("/Canvas/Header/Arrows/Count"), "4");
  EXPECT_TRUE(GameManager::paused);  // the objective board is up again
  EXPECT_TRUE(active("/Canvas/TargetBoard"));
  EXPECT_FALSE(active("/Canvas/PausePage"));
}

}  // namespace
}  // namespace gameplay_test
