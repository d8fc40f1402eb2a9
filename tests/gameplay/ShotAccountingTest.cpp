// Finishing a shot: the arrow count and its counter, the hit list and kind rules, win and loss.
#include "engine/log/Log.h"
#include "gameplay/HitCounters.h"
#include "gameplay/scaleAnim.h"
#include "motion/TargetAnimate.h"
#include "motion/TargetAnimate2.h"
#include "tests/gameplay/LevelFixture.h"

namespace gameplay_test {
namespace {

// Finishes shots without flying an arrow: a hit collider, or nothing for a miss, is handed to the
// level, and the tests read back the count, the score, the hit list and the pages. A finished shot
// costs an arrow, may strike a target off the list and apply the rule of its kind, and then ends
// in a win, the continue offer or further play. A win takes precedence over an empty count, so the
// last arrow can still win. Level 4 has no objective and serves where a win would interfere; level
// 5 lists twelve targets of many kinds.
const char* kCounter = "/Canvas/Header/Arrows/Count";

// The warning is running exactly when the component is enabled, so that flag is what the tests ask
// for. As a free function it needs obj() to be public in the fixture.
bool pulsing(LevelTest& t) {
  return t.obj(kCounter).getComponent<scaleAnim>()->enabled();
}

// One count before and after a finished shot, with the signals it should raise. From 4 to 3 the
// counter only pops, from 3 to 2 the warning starts, and at 0 the offer takes the warning's place.
struct CountCase {
  int before;
  int after;
  bool pulses;
  bool offers;  // out of arrows: the continue offer opens and stops the pulse
};

class ArrowCounter : public LevelTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ArrowCounter, CountsTheArrowAndWarnsWhenFewAreLeft) {
  const CountCase& c = GetParam();
  open(4);  // cannot be won, so every count stays in play
  gm().Targets.ArrowCount = c.before;
  // A null collider is a miss, so only the count and its signals are at work here.
  gm().DecremetArrow(nullptr);
  EXPECT_EQ(gm().Targets.ArrowCount, c.after);
  EXPECT_EQ(text(kCounter), std::to_string(c.after));
  EXPECT_EQ(pulsing(*this), c.pulses);
  EXPECT_EQ(SaveMe::mee->openCount, c.offers ? 1 : 0);
  if (!c.pulses && !c.offers) {
    // A pop instead: the counter jumps to double size and settles back.
    EXPECT_NEAR(obj(kCounter).transform().localScale().x, 2.0f, 0.05f);
    game.step(30);
    EXPECT_NEAR(obj(kCounter).transform().localScale().x, 1.0f, 0.01f);
  }
}

// The last row finishes a shot with no arrows left: the count has to stay at 0 instead of going to
// -1, and the offer opens all the same.
INSTANTIATE_TEST_SUITE_P(
    Counts, ArrowCounter,
    ::testing::Values(CountCase{4, 3, false, false}, CountCase{3, 2, true, false},
                      CountCase{1, 0, false, true}, CountCase{0, 0, false, true}),
    [](const auto& info) { return "From" + std::to_string(info.param.before); });

TEST_F(LevelTest, HittingAListedTargetTakesItOffTheList) {
  open(1);
  startPlaying();
  shoot("/Levels/T1/Pot1/Pot/Hit", 50);
  EXPECT_EQ(gm()._hittargets.size(), 1u);
  EXPECT_EQ(text("/Canvas/Header/TargetsGroup/Value"), "1/2");
  EXPECT_FALSE(obj("/Levels/T1/Pot1").activeSelf());
  EXPECT_FALSE(obj("/Levels/T1/Pot1/Pot").activeSelf());
  // An ordinary pot hit logs at Error level, so a check that refuses any error line would trip
  // over normal play.
  EXPECT_TRUE(game.log().contains(engine::log::Level::Error, "Blast this object"));
  EXPECT_EQ(gm().Targets.ArrowCount, 4);
  EXPECT_FALSE(GameManager::paused);
  EXPECT_EQ(SaveMe::mee->openCount, 0);
}

TEST_F(LevelTest, HitsOffTheListChangeNothingButTheScore) {
  open(1);
  startPlaying();
  shoot("/Levels/T1/Spare/Pot/Hit", 50);  // not listed
  shoot("/Levels/T1/Pot1/Pot/Hit", 50);
  shoot("/Levels/T1/Pot1/Pot/Hit", 50);  // already hit
  EXPECT_EQ(gm()._hittargets.size(), 1u);
  EXPECT_EQ(text("/Canvas/Header/TargetsGroup/Value"), "1/2");
  // 50 from the spare pot, 50 from the listed one and 50 from hitting it again: the score adds up
  // by shot, while the list drops by one only.
  EXPECT_EQ(gm().GetScore(), 150);
}

TEST_F(LevelTest, AnUntaggedOrDestroyedColliderCountsAsAMiss) {
  open(1);
  startPlaying();
  // The target object itself is not a hit collider.
  shoot("/Levels/T1/Pot1/Pot", 0);
  engine::SceneObject& hit = obj("/Levels/T1/Board1/Board/Centre");
  // The weak reference notices when its object is destroyed, where the plain reference above would
  // dangle. The step lets the destruction take effect before the shot is finished with it.
  engine::Ref<engine::SceneObject> gone(&hit);
  hit.destroy();
  game.step();
  gm().DecremetArrow(gone.get());
  EXPECT_EQ(gm()._hittargets.size(), 2u);
  // Both shots cost an arrow, 5 to 3, although neither touched the list.
  EXPECT_EQ(gm().Targets.ArrowCount, 3);
}

TEST_F(LevelTest, TheLastListedTargetWithTheLastArrowWins) {
  open(1);
  startPlaying();
  // Two arrows for two listed targets, so the count reaches 0 in the same shot that empties the
  // list. The win must be found first, or the offer would open over it.
  gm().Targets.ArrowCount = 2;
  shoot("/Levels/T1/Pot1/Pot/Hit", 50);
  shoot("/Levels/T1/Board1/Board/Red", 75);
  EXPECT_TRUE(active("/Canvas/CompletePage"));
  EXPECT_TRUE(GameManager::paused);
  EXPECT_TRUE(game.log().contains("remainingArrows=0"));
  EXPECT_EQ(SaveMe::mee->openCount, 0);
  EXPECT_EQ(text("/Canvas/Header/TargetsGroup/Value"), "2/2");
  // A listed board is taken away when hit; its stand stays.
  EXPECT_FALSE(obj("/Levels/T1/Board1/Board").activeSelf());
  EXPECT_TRUE(active("/Levels/T1/Board1/Stand"));
}

TEST_F(LevelTest, RunningOutOfArrowsOpensTheContinueOffer) {
  open(1);
  startPlaying();
  gm().Targets.ArrowCount = 2;
  shoot("", 0);
  EXPECT_EQ(SaveMe::mee->openCount, 0);
  // A real hit this time, but the board is still listed when the count reaches 0, so the level
  // ends in the offer and not in a win.
  shoot("/Levels/T1/Pot1/Pot/Hit", 50);
  EXPECT_EQ(SaveMe::mee->openCount, 1);
  EXPECT_FALSE(active("/Canvas/CompletePage"));
}

TEST_F(LevelTest, TheShotThatReachesTheTargetScoreWins) {
  open(2);  // 150 to reach
  startPlaying();
  shoot("/Levels/T2/Board1/Board/Red", 75);
  EXPECT_FALSE(active("/Canvas/CompletePage"));
  EXPECT_EQ(text("/Canvas/Header/ScoreGroup/Value"), "75/150");
  // 75 + 75 is exactly 150: reaching the target score is enough, it need not be passed. Two of the
  // four arrows are left over.
  shoot("/Levels/T2/Board1/Board/Red", 75);
  EXPECT_TRUE(active("/Canvas/CompletePage"));
  EXPECT_TRUE(game.log().contains("remainingArrows=2"));
}

TEST_F(LevelTest, WithBothObjectivesEitherOneWins) {
  {
    open(3);
    startPlaying();
    shoot("/Levels/T3/Board1/Board/Centre", 100);  // the score, with one target still listed
    EXPECT_TRUE(active("/Canvas/CompletePage"));
  }
}

TEST_F(LevelTest, WithBothObjectivesTheHitListAloneAlsoWins) {
  open(3);
  startPlaying();
  shoot("/Levels/T3/Pot1/Pot/Hit", 40);
  EXPECT_EQ(text("/Canvas/Header/TargetsGroup/Value"), "1/2");  // counted, though not shown
  EXPECT_FALSE(active("/Canvas/Header/TargetsGroup"));
  // 40 + 25 makes 65, short of the 100 this level asks for, so the win can only come from the
  // emptied list.
  shoot("/Levels/T3/Board1/Board/White", 25);
  EXPECT_TRUE(active("/Canvas/CompletePage"));
}

TEST_F(LevelTest, ALevelWithNoObjectiveEndsOnlyInTheContinueOffer) {
  open(4);
  startPlaying();
  // Without an objective, an empty hit list or a score of 3 x 60 could be mistaken for success;
  // the complete page must stay closed.
  for (int i = 0; i < 3; ++i) shoot("/Levels/T4/Balloon1/Balloon/Hit", 60);
  EXPECT_FALSE(active("/Canvas/CompletePage"));
  EXPECT_EQ(SaveMe::mee->openCount, 1);
  // No hit list, so no kind rule: the balloon is still there.
  EXPECT_TRUE(active("/Levels/T4/Balloon1/Balloon"));
}

// What a listed target's kind does to it when its shot is finished.
struct KindCase {
  const char* hit;    // hit collider, below /Levels/T5
  const char* gone;   // objects inactive afterwards (target object, maybe its group)
  const char* stays;  // an object still active afterwards, or empty
  const char* log;    // the kind's log line
  // Pots and fruit log at Error, the other kinds at Info, so the level is part of the match.
  engine::log::Level level;
};

class KindRule : public LevelTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindRule, AppliesTheRuleOfTheKindGroup) {
  const KindCase& c = GetParam();
  open(5);
  startPlaying();
  shoot(std::string("/Levels/T5/") + c.hit, 10);
  EXPECT_TRUE(game.log().contains(c.level, c.log)) << game.log().dump();
  std::string gone = c.gone;
  // Splits the comma list. For "Pot/Pot,Pot" the comma is at 7, so the first path is "Pot/Pot" and
  // the next search starts at 8. No further comma is found there, so npos makes substr take the
  // rest, "Pot", and then ends the loop.
  for (std::size_t at = 0; at != std::string::npos;) {
    const std::size_t comma = gone.find(',', at);
    const std::string path = gone.substr(at, comma == std::string::npos ? comma : comma - at);
    EXPECT_FALSE(obj("/Levels/T5/" + path).activeSelf()) << path;
    at = comma == std::string::npos ? comma : comma + 1;
  }
  if (*c.stays) {
    EXPECT_TRUE(active(std::string("/Levels/T5/") + c.stays)) << c.stays;
  }
  // Twelve targets are listed, as the big balloon group brings two, and one hit removes exactly
  // one of them.
  EXPECT_EQ(gm()._hittargets.size(), 11u);
}

using L = engine::log::Level;
// The pot and the fruit take their whole group with them. Balloons, the board and the vehicles
// lose only the target object, so a string, a stand or the wheels remain.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindRule,
    ::testing::Values(
        KindCase{"Pot/Pot/Hit", "Pot/Pot,Pot", "", "Blast this object", L::Error},
        KindCase{"Pumpkin/Pumpkin/Hit", "Pumpkin/Pumpkin,Pumpkin", "", "pumpkin Blast this object",
                 L::Error},
        KindCase{"Grape/Grapes/Hit", "Grape/Grapes,Grape", "", "pumpkin Blast this object",
                 L::Error},
        KindCase{"Apple/Apple/Hit", "Apple/Apple,Apple", "", "pumpkin Blast this object", L::Error},
        KindCase{"Melon/Melon/Hit", "Melon/Melon,Melon", "", "destroy totalBlast object", L::Error},
        KindCase{"Balloon/Balloon/Hit", "Balloon/Balloon", "Balloon/String",
                 "move Baloon this object", L::Info},
        KindCase{"BigBalloon/BalloonA/Hit", "BigBalloon/BalloonA", "BigBalloon/BalloonB",
                 "Blast bigBaloon target", L::Info},
        KindCase{"Board/Board/Centre", "Board/Board", "Board/Stand", "", L::Info},
        KindCase{"Car/Car/Body", "Car/Car", "Car/Wheels", "Blast bigBaloon target", L::Info},
        KindCase{"Plane/Plane/Wings", "Plane/Plane", "Plane/Tail", "Blast bigBaloon target",
                 L::Info},
        KindCase{"PlaneTarget/Banner/Hit", "PlaneTarget/Banner", "PlaneTarget/Rope",
                 "Blast bigBaloon target", L::Info}),
    [](const auto& info) {
      // A test name may not contain a slash, so the group in front of the first one is used:
      // "Pot/Pot/Hit" gives "Pot". Two rows for the same group would clash.
      std::string n = info.param.hit;
      return n.substr(0, n.find('/'));
    });

TEST_F(LevelTest, ABigBalloonCountsItsHitsBeforeItRises) {
  open(5);
  startPlaying();
  auto* counter = obj("/Levels/T5/BigBalloon").getComponent<bigBaloonController>();
  shoot("/Levels/T5/BigBalloon/BalloonA/Hit", 50);
  EXPECT_EQ(counter->targerHitCount, 1);
  EXPECT_FALSE(game.log().contains("big baloon move to top"));
  EXPECT_FALSE(obj("/Levels/T5/BigBalloon").getComponent<TargetAnimate>()->isStopAnim);
  shoot("/Levels/T5/BigBalloon/BalloonB/Hit", 50);
  // The count runs 1 and then back to 0, because the second hit completes the pair and resets it.
  // A zero alone would look like no hit at all, so the log line is checked as well.
  EXPECT_EQ(counter->targerHitCount, 0);
  EXPECT_TRUE(game.log().contains("big baloon move to top"));
  game.step(30);
  EXPECT_GT(obj("/Levels/T5/BigBalloon").transform().position().y, 40.0f);
}

TEST_F(LevelTest, AHitBalloonFloatsAwayAndIsGone) {
  open(5);
  startPlaying();
  // Held weakly, because the group is destroyed during the test and the last check asks whether it
  // is gone.
  engine::Ref<engine::SceneObject> group(&obj("/Levels/T5/Balloon"));
  shoot("/Levels/T5/Balloon/Balloon/Hit", 60);
  EXPECT_TRUE(group->getComponent<TargetAnimate>()->isStopAnim);
  game.step(30);
  EXPECT_GT(group->transform().position().y, 50.0f);  // halfway up to 150
  game.step(40);
  EXPECT_FALSE(group);
}

TEST_F(LevelTest, AVehicleCountsAsDestroyedAfterItsLastHit) {
  open(5);
  startPlaying();
  auto* drive = obj("/Levels/T5/Car").getComponent<TargetAnimate2>();
  shoot("/Levels/T5/Car/Car/Body", 50);
  EXPECT_FALSE(drive->isTargetReached);
  // The first hit took the car's target object away; the second one comes from its other part
  // as the level would see it if the target object were hit again.
  obj("/Levels/T5/Car/Car").setActive(true);
  // The first hit struck this target off the list, and a hit off the list applies no kind rule, so
  // without this line the second hit would not reach the car.
  gm()._hittargets.push_back(&obj("/Levels/T5/Car/Car"));
  shoot("/Levels/T5/Car/Car/Cabin", 80);
  EXPECT_TRUE(drive->isStopAnim);
  EXPECT_TRUE(drive->isTargetReached);
  EXPECT_TRUE(game.log().contains("big baloon move to top"));
}

TEST_F(LevelTest, APlaneTargetIsDestroyedByOneHitAndAPlaneByTwo) {
  open(5);
  startPlaying();
  shoot("/Levels/T5/PlaneTarget/Banner/Hit", 70);
  EXPECT_EQ(game.log().count("big baloon move to top"), 1);
  shoot("/Levels/T5/Plane/Plane/Body", 60);
  // Still the one line from the banner: the plane's first hit is only counted, and its counter
  // stands at 1.
  EXPECT_EQ(game.log().count("big baloon move to top"), 1);
  EXPECT_EQ(obj("/Levels/T5/Plane").getComponent<planeController>()->targerHitCount, 1);
}

TEST_F(LevelTest, TheHitListWalkMatchesByTheHitCollidersParent) {
  open(5);
  startPlaying();
  // Two listed target objects share the big balloon group; a hit on one leaves the other listed.
  shoot("/Levels/T5/BigBalloon/BalloonB/Hit", 50);
  ASSERT_EQ(gm()._hittargets.size(), 11u);
  // The size would also fit if BalloonA had been removed, so the walk makes sure that BalloonB is
  // the one missing.
  for (const auto& t : gm()._hittargets) EXPECT_NE(t.get(), &obj("/Levels/T5/BigBalloon/BalloonB"));
  EXPECT_EQ(text("/Canvas/Header/TargetsGroup/Value"), "1/12");
}

}  // namespace
}  // namespace gameplay_test
