// Whole shots with the scripted pointer, the real archer and arrow: the level's accounting as
// the player meets it.
#include <glm/glm.hpp>

#include "gameplay/Arrow.h"
#include "gameplay/CameraStraightAim.h"
#include "gameplay/scaleAnim.h"
#include "tests/gameplay/LevelFixture.h"

namespace gameplay_test {
namespace {

const char* kLevel = "/Levels/P";

class Scenario : public LevelTest {
 protected:
  void SetUp() override {
    open(2, "scenario.json");
    startPlaying();
  }

  CameraStraightAim& aim() {
    return *obj(std::string(kLevel) + "/Rig/Main Camera").getComponent<CameraStraightAim>();
  }

  // A full draw let go; returns the arrow now flying.
  Arrow& loose() {
    game.press({640, 360});
    game.step(14);
    game.release();
    game.step();
    engine::SceneObject* a = aim().passingarrow.get();
    if (!a || !a->activeSelf()) throw std::runtime_error("no arrow flies\n" + game.log().dump());
    return *a->getComponent<Arrow>();
  }

  // Moves what `hitPath` belongs to so that the hit collider sits on the arrow's line.
  void putOnLine(const std::string& hitPath, float distance, const Arrow& arrow) {
    engine::SceneObject& hit = obj(std::string(kLevel) + "/" + hitPath);
    engine::SceneObject* root = &hit;
    while (root->parent() != &obj(kLevel)) root = root->parent();
    const glm::vec3 want = arrow.transform().position() + glm::normalize(arrow.direct) * distance;
    root->transform().setPosition(root->transform().position() +
                                  (want - hit.transform().position()));
  }

  // Runs until the shot in flight has been counted.
  void finish(int arrowsBefore) {
    ASSERT_TRUE(game.stepUntil(
        [&] { return gm().Targets.ArrowCount < arrowsBefore || arrowsBefore == 0; }, 400))
        << game.log().dump();
    game.step();
  }
};

TEST_F(Scenario, TwoArrowsLeftStartTheWarningAndTheListedPotWinsBeforeTheLast) {
  Arrow& first = loose();
  putOnLine("Board1/Board/Centre", 20, first);
  finish(3);
  EXPECT_EQ(gm().Targets.ArrowCount, 2);
  EXPECT_TRUE(obj("/Canvas/Header/Arrows/Count").getComponent<scaleAnim>()->enabled());
  EXPECT_EQ(text("/Canvas/Header/TargetsGroup/Value"), "0/1");
  EXPECT_FALSE(active("/Canvas/ScorePopUp"));  // gone with the switch back to aiming

  Arrow& second = loose();  // one of the last two: slow
  EXPECT_TRUE(second.isSlowMotion);
  putOnLine("Pot1/Pot/Hit", 12, second);
  finish(2);
  EXPECT_EQ(gm().Targets.ArrowCount, 1);
  EXPECT_TRUE(active("/Canvas/CompletePage"));
  EXPECT_TRUE(game.log().contains("remainingArrows=1"));
  EXPECT_EQ(SaveMe::mee->openCount, 0);
  EXPECT_EQ(text("/Canvas/Header/TargetsGroup/Value"), "1/1");
  EXPECT_EQ(gm().GetScore(), 100 + 50);
}

TEST_F(Scenario, AfterATimeUpTheContinueOfferCanHandAimingBack) {
  Arrow& arrow = loose();
  putOnLine("TimeUpTrigger", 15, arrow);
  ASSERT_TRUE(game.stepUntil([] { return SaveMe::mee->openCount > 0; }, 120));
  EXPECT_TRUE(GameManager::paused);
  game.step(90);  // the missed arrow is counted and the main camera is back

  // Extra arrows bought in the offer, then control handed back; the offer closes first, as its
  // use actions do, or its backdrop would still take the press.
  SaveMe::mee->object().setActive(false);
  gm().Targets.ArrowCount += 3;
  gm().ResumeAiming();
  game.press({640, 360});
  game.step(3);
  EXPECT_TRUE(aim().started);
  game.release();
  game.step();
}

// The pause and resume buttons are held for a while, as a player's finger is: neither press
// may become a draw, or the archer stands at full draw after resuming with the mouse up.
TEST_F(Scenario, PressesOnThePauseAndResumeButtonsDrawNothing) {
  const int arrows = gm().Targets.ArrowCount;
  game.press({1230, 682});
  game.step(20);
  game.release();
  game.step();
  ASSERT_TRUE(active("/Canvas/PausePage"));
  const glm::vec3 resume = obj("/Canvas/PausePage/Panel/Resume").transform().position();
  game.press({resume.x, resume.y});
  game.step(20);
  game.release();
  game.step();
  ASSERT_FALSE(GameManager::paused);
  game.step(90);
  EXPECT_FALSE(aim().started);
  EXPECT_LE(aim().currentframe, 1);
  EXPECT_EQ(gm().Targets.ArrowCount, arrows);
  // The next press on open ground is the player's again.
  Arrow& arrow = loose();
  EXPECT_TRUE(arrow.object().activeSelf());
}

// The offer and the failed page say what ended the level.
TEST_F(Scenario, ATimeUpIsNamedByTheOfferAndTheFailedPage) {
  Arrow& arrow = loose();
  putOnLine("TimeUpTrigger", 15, arrow);
  ASSERT_TRUE(game.stepUntil([] { return SaveMe::mee->openCount > 0; }, 120));
  EXPECT_EQ(text("/Canvas/ContinueOffer/Board/Title"), "Time is up!");
  game.step(90);
  SaveMe::mee->Close();
  game.step();
  EXPECT_TRUE(active("/Canvas/FailPage"));
  EXPECT_EQ(text("/Canvas/FailPage/Board/Line"), "Time is up");
}

// With no arrows left the offer is up, and the bow gives nothing until arrows come from it.
TEST_F(Scenario, AtNoArrowsTheOfferIsUpAndNoPressShoots) {
  for (int left = 3; left > 0; --left) {
    loose();  // a miss into the empty sky: it gives up and is counted
    finish(left);
  }
  ASSERT_EQ(gm().Targets.ArrowCount, 0);
  ASSERT_EQ(SaveMe::mee->openCount, 1);
  EXPECT_EQ(text("/Canvas/ContinueOffer/Board/Title"), "Out of arrows!");
  EXPECT_FALSE(GameManager::paused) << "the offer itself pauses nothing";

  engine::Ref<engine::SceneObject> before = aim().passingarrow;
  game.press({640, 360});
  game.step(30);
  game.release();
  game.step(200);
  EXPECT_FALSE(aim().started);
  EXPECT_EQ(aim().passingarrow.get(), before.get()) << "no arrow was made, none flew";
  EXPECT_EQ(gm().Targets.ArrowCount, 0);
  EXPECT_FALSE(active("/Canvas/CompletePage"));

  SaveMe::mee->giveReward();  // three arrows for a video
  game.step();
  EXPECT_EQ(gm().Targets.ArrowCount, 3);
  loose();  // the bow works again

  SaveMe::mee->Close();  // declined later on: the page says why
  game.step();
  EXPECT_EQ(text("/Canvas/FailPage/Board/Line"), "Out of arrows");
}

}  // namespace
}  // namespace gameplay_test
