// The back key in each scene of the build list, as its table says.
#include "gameplay/HelpPopUp.h"
#include "tests/flow/FlowFixture.h"

namespace flow_test {
namespace {

TEST_F(Flow, BackLeavesOrStaysByScene) {
  struct Case {
    const char* scene;
    const char* after;
  };
  // The start-up chain cannot be skipped; the placeholders and the test scenes go back. The map
  // opens with the archer page over it, which back closes first (the map's tests go on from
  // there).
  const Case cases[] = {{"startup", "startup"}, {"intro", "intro"},
                        {"loading", "loading"}, {"LevelSelection", "LevelSelection"},
                        {"level2", "Menu"},     {"AdsTest", "Menu"},
                        {"MenuScene", "Menu"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(game.open(c.scene)) << c.scene;
    game.step();
    back();
    game.step();
    EXPECT_EQ(scene(), c.after) << "back in " << c.scene;
  }
}

TEST_F(Flow, BackInTheMenuAsksToQuitAndBackAgainCloses) {
  ASSERT_TRUE(game.open("Menu"));
  game.step();
  EXPECT_FALSE(active("/Canvas/ExitPage"));
  back();
  EXPECT_TRUE(active("/Canvas/ExitPage"));
  // 60 steps are one second of game time, which lets the page finish opening before the second
  // back.
  game.step(60);
  back();
  game.step(61);
  EXPECT_FALSE(active("/Canvas/ExitPage"));
  EXPECT_EQ(scene(), "Menu");
}

TEST_F(Flow, BackClosesTheSettingsPage) {
  ASSERT_TRUE(game.open("Menu"));
  game.step();
  tap("/Canvas/MenuPage/Settings");
  game.step(60);
  back();
  game.step(61);
  EXPECT_FALSE(active("/Canvas/SettingsPage"));
  EXPECT_TRUE(active("/Canvas/MenuPage"));
  // One press must close only the settings page and not also bring up the menu's quit question.
  EXPECT_FALSE(active("/Canvas/ExitPage"));
}

TEST_F(Flow, BackInALevelPausesAndResumes) {
  // Set before the scene opens, because the level reads it while starting. Level 1 would show the
  // help page first; level 2 comes to the objective board.
  GameManager::lvlNumber = 2;
  GameManager::isCameFromStarting = true;
  ASSERT_TRUE(game.open("level1"));
  ASSERT_TRUE(game.stepUntil([&] { return active("/Canvas/TargetBoard"); }, 120));
  // While the objective board waits for its tap, back does nothing.
  back();
  EXPECT_FALSE(active("/Canvas/PausePage"));
  game.press({640, 300});
  // The step between press and release gives the game a frame in which the finger is down.
  game.step();
  game.release();
  ASSERT_TRUE(game.stepUntil([] { return !GameManager::paused; }, 120));
  back();
  EXPECT_TRUE(active("/Canvas/PausePage"));
  EXPECT_EQ(world().time().timeScale, 0.0f);
  back();
  EXPECT_FALSE(active("/Canvas/PausePage"));
  // Resuming has to undo both halves of the pause, the time scale and the paused flag.
  EXPECT_EQ(world().time().timeScale, 1.0f);
  EXPECT_FALSE(GameManager::paused);
}

TEST_F(Flow, BackDeclinesTheContinueOfferAndLeavesTheFailedPageForTheMenu) {
  GameManager::lvlNumber = 2;
  GameManager::isCameFromStarting = true;
  ASSERT_TRUE(game.open("level1"));
  game.step();
  // With one arrow left, the single decrement below reaches 0 and brings up the offer.
  GameManager::mee->Targets.ArrowCount = 1;
  GameManager::mee->DecremetArrow(nullptr);
  ASSERT_TRUE(active("/Canvas/ContinueOffer"));
  back();
  EXPECT_FALSE(active("/Canvas/ContinueOffer"));
  EXPECT_TRUE(active("/Canvas/FailPage"));
  back();
  game.step();
  EXPECT_EQ(scene(), "Menu");
}

TEST_F(Flow, BackOnTheHelpPageClosesItAndShowsTheObjective) {
  GameManager::lvlNumber = 1;
  GameManager::isCameFromStarting = true;
  ASSERT_TRUE(game.open("level1"));
  game.step(5);
  ASSERT_TRUE(active("/Canvas/HelpPage"));
  back();
  EXPECT_FALSE(active("/Canvas/HelpPage"));
  EXPECT_TRUE(active("/Canvas/TargetBoard"));
  // The press that closes the help page must not also pause the level.
  EXPECT_FALSE(active("/Canvas/PausePage"));
}

}  // namespace
}  // namespace flow_test
