// Level start: objective text and HUD by objective kind, help page or board, fog, total score.
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/view/MeshRenderer.h"
#include "tests/gameplay/LevelFixture.h"

namespace gameplay_test {
namespace {

// Opens levels and checks what stands on the screen and in the statics before the first shot. The
// parameterised suite sends one row per kind of objective through open() and compares the header
// with it; the single tests step frames to follow the help page and the board as they animate and
// are tapped away. Play stays paused until a dismissed board has left. Values that a level reads
// while starting, such as the level number or the stored score, have to be set before the scene is
// opened.
struct StartCase {
  int level;
  const char* objective;
  bool targetsShown;
  bool scoreShown;
  const char* targets;  // checked when shown
  const char* score;
};

class LevelStart : public LevelTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LevelStart, ShowsTheObjectiveOfItsKind) {
  const StartCase& c = GetParam();
  open(c.level);
  EXPECT_EQ(LevelTargetDisplay::dtext, c.objective);
  EXPECT_EQ(active("/Canvas/Header/TargetsGroup"), c.targetsShown);
  EXPECT_EQ(active("/Canvas/Header/ScoreGroup"), c.scoreShown);
  // A hidden group can still carry a text: level 3 goes on counting its targets out of sight. The
  // row leaves the string of a hidden group empty, so it must not be compared.
  if (c.targetsShown) {
    EXPECT_EQ(text("/Canvas/Header/TargetsGroup/Value"), c.targets);
  }
  if (c.scoreShown) {
    EXPECT_EQ(text("/Canvas/Header/ScoreGroup/Value"), c.score);
  }
  // The expected number is read from the level, so this ties the label to the live count and holds
  // for any arrow count in the scene.
  EXPECT_EQ(text("/Canvas/Header/Arrows/Count"), std::to_string(gm().Targets.ArrowCount));
  EXPECT_TRUE(GameManager::paused);
  EXPECT_EQ(GameManager::singleton.get(), GameManager::mee.get());
  EXPECT_EQ(GameManager::lvlNumber, c.level);
  EXPECT_EQ(gm()._levelscored, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Objectives, LevelStart,
    ::testing::Values(
        StartCase{1, "Hit 2 Targets \n with 5 Arrows", true, false, "0/2", ""},
        StartCase{2, "Achieve the target score \n with 4 Arrows", false, true, "", "0/150"},
        // Both objectives: the board and the header tell the score one.
        StartCase{3, "Achieve the target score \n with 6 Arrows", false, true, "", "0/100"},
        // Neither: the targets group stays as the scene has it.
        StartCase{4, "", true, false, "0/0", ""}),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

TEST_F(LevelTest, ALevelCountsItsListedTargetsInOrder) {
  open(1);
  // An ASSERT, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(gm()._hittargets.size(), 2u);
  EXPECT_EQ(gm()._hittargets[0].get(), &obj("/Levels/T1/Pot1/Pot"));
  EXPECT_EQ(gm()._hittargets[1].get(), &obj("/Levels/T1/Board1/Board"));
}

TEST_F(LevelTest, TheFirstLevelOpensTheHelpPageAndItsTapBringsTheBoard) {
  open(1);
  EXPECT_TRUE(active("/Canvas/HelpPage"));
  EXPECT_FALSE(active("/Canvas/TargetBoard"));
  game.step(40);
  auto* backdrop = obj("/Canvas/HelpPage").getComponent<engine::ui::Image>();
  EXPECT_NEAR(backdrop->color.a, 0.8f, 0.01f);

  tap();
  EXPECT_FALSE(active("/Canvas/HelpPage"));
  EXPECT_TRUE(active("/Canvas/TargetBoard"));
  // The tap that closed the help page does not also dismiss the board.
  game.step(60);
  EXPECT_TRUE(active("/Canvas/TargetBoard"));
  EXPECT_TRUE(GameManager::paused);
}

TEST_F(LevelTest, ATapDuringTheHelpAnimationClosesItAtOnce) {
  open(1);
  game.step(10);  // the pop of the items has not begun
  tap();
  EXPECT_FALSE(active("/Canvas/HelpPage"));
  EXPECT_TRUE(active("/Canvas/TargetBoard"));
}

TEST_F(LevelTest, ReopeningTheHelpPageReplaysItsAnimation) {
  open(1);
  // Two seconds let the first run finish, with the items at full scale and the board at rest.
  // Without that, the checks after the second opening could pass on leftovers of the first run.
  game.step(120);
  tap();
  HelpPopUp::instance->Open();
  game.step();
  // Items pop from nothing again, the board drops from above again.
  EXPECT_LT(obj("/Canvas/HelpPage/Board/Step1").transform().localScale().x, 0.05f);
  EXPECT_GT(obj("/Canvas/HelpPage/Board").transform().localPosition().y, 500.0f);
  game.step(120);
  EXPECT_NEAR(obj("/Canvas/HelpPage/Board/Step3").transform().localScale().x, 1.0f, 0.01f);
  EXPECT_NEAR(obj("/Canvas/HelpPage/Board").transform().localPosition().y, 0.0f, 0.5f);
}

TEST_F(LevelTest, OtherLevelsShowTheBoardAtOnce) {
  open(2);
  EXPECT_FALSE(active("/Canvas/HelpPage"));
  EXPECT_TRUE(active("/Canvas/TargetBoard"));
  EXPECT_EQ(text("/Canvas/TargetBoard/Board/Objective"), LevelTargetDisplay::dtext);
}

TEST_F(LevelTest, TheBoardTellsTheArrowsForEachMedal) {
  open(5);  // ten arrows
  // Traced from the ten arrows: 10 - 2 for gold, 10 - 1 for silver, and the full 10 for bronze.
  EXPECT_EQ(text("/Canvas/TargetBoard/Board/Medals/Gold/Arrows"), "8 Arrows");
  EXPECT_EQ(text("/Canvas/TargetBoard/Board/Medals/Silver/Arrows"), "9 Arrows");
  EXPECT_EQ(text("/Canvas/TargetBoard/Board/Medals/Bronze/Arrows"), "10 Arrows");
}

TEST_F(LevelTest, TheBoardDropsInAfterHalfASecond) {
  open(2);
  engine::SceneObject& board = obj("/Canvas/TargetBoard/Board");
  // 25 frames are about 0.42 s, still inside the delay, so the board has not moved from its start
  // 1000 above. At 85 frames it has landed.
  game.step(25);
  EXPECT_NEAR(board.transform().localPosition().y, 1000.0f, 0.5f);
  game.step(60);
  EXPECT_NEAR(board.transform().localPosition().y, 0.0f, 0.5f);
}

TEST_F(LevelTest, AimingIsFreedOnlyWhenTheDismissedBoardHasLeft) {
  open(2);
  game.step(70);
  tap();  // two frames
  EXPECT_TRUE(GameManager::paused);
  EXPECT_TRUE(active("/Canvas/TargetBoard"));
  // With the two frames of the tap this makes 28, just short of half a second. The pause must end
  // within the next four frames, and the board must be gone by then.
  game.step(26);
  EXPECT_TRUE(GameManager::paused);
  EXPECT_TRUE(game.stepUntil([] { return !GameManager::paused; }, 4));
  EXPECT_FALSE(active("/Canvas/TargetBoard"));
}

TEST_F(LevelTest, FogFollowsTheLevelNumber) {
  for (int level : {4, 5}) {
    testing_support::GameHarness fresh;
    // Set after the harness is built, since its constructor puts the number back to 0, and before
    // open(), where the level start reads it.
    GameManager::lvlNumber = level;
    ASSERT_TRUE(fresh.open(dataFile("play.json")));
    fresh.step();
    auto* look = fresh.component<engine::RenderSettings>("/Look");
    EXPECT_EQ(look->fog, level == 4) << "level " << level;
  }
}

TEST_F(LevelTest, TheStoredTotalScoreIsLoadedAtLevelStart) {
  engine::prefs().setInt("totalScore", 1234);
  open(2);
  EXPECT_EQ(GameManager::totalscore, 1234);
}

TEST_F(LevelTest, OpenedWithoutTheMenuALevelTakesItsOwnNumber) {
  open(7, "numbering.json");
  EXPECT_TRUE(game.find("/Levels/N7")->activeSelf());
  // The object is N7 but the number comes out as 9, so the two sources can be told apart.
  EXPECT_EQ(GameManager::lvlNumber, 9);
}

TEST_F(LevelTest, ALevelChosenInTheMenuKeepsTheChosenNumber) {
  // The harness clears this flag, so it has to be raised before open() for the chosen 7 to win
  // over the level's own 9.
  GameManager::isCameFromStarting = true;
  open(7, "numbering.json");
  EXPECT_EQ(GameManager::lvlNumber, 7);
}

TEST_F(LevelTest, TheCrosshairIsHiddenAtStart) {
  open(2);
  EXPECT_FALSE(active("/Canvas/Aimer"));
}

}  // namespace
}  // namespace gameplay_test
