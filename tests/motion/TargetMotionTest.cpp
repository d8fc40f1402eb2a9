// Moving targets inside level play, through a real level scene: balloons that float away when
// hit, a big balloon that needs both its balloons hit, cars that fail the level at their fail
// volume, come round through their respawn volume, or speed off once destroyed.
#include <glm/geometric.hpp>

#include "engine/log/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/tween/Tween.h"
#include "gameplay/Arrow.h"
#include "gameplay/CameraStraightAim.h"
#include "gameplay/HitCounters.h"
#include "gameplay/UIManager.h"
#include "motion/TargetAnimate.h"
#include "motion/TargetAnimate2.h"
#include "motion/carController.h"
#include "tests/motion/MotionFixture.h"

namespace motion_test {
namespace {

class LevelTest : public SceneTest {
 protected:
  // Opens the level with play begun, as after the objective board was tapped away.
  void openLevel(int level, bool begun = true) {
    GameManager::lvlNumber = level;
    open("level.json");
    game.step();
    if (begun) GameManager::mee->playBegun = true;
  }
  std::string at(const std::string& rel) {
    static const char* names[] = {"", "", "Balloons", "Dash", "Run"};
    return std::string("/Levels/") + names[GameManager::lvlNumber] + "/" + rel;
  }
  // A finished shot as the arrow reports it: its score at contact, its count a second later.
  void shoot(const std::string& hitCollider, int score = 50) {
    engine::SceneObject* hit = &obj(at(hitCollider));
    GameManager::mee->GetHittedScore(score);
    game.step(60);
    GameManager::mee->DecremetArrow(hit);
  }
  bool failed() { return UIManager::obj->Fail->activeSelf(); }
};

// ---------------------------------------------------------------- balloons

TEST_F(LevelTest, AHitBalloonStopsSwayingFloatsUpAndIsGone) {
  openLevel(2);
  const std::string balloon = at("Balloon1");
  game.step(59);  // one second: half a sway leg, eased in and out
  EXPECT_NEAR(pos(balloon).x, 0.5f, 0.02f);
  shoot("Balloon1/Balloon/Hit");  // two seconds in: at the far end of the sway
  EXPECT_TRUE(game.log().contains("move Baloon this object"));
  EXPECT_FALSE(obj(at("Balloon1/Balloon")).activeSelf());
  const glm::vec3 hitAt = pos(balloon);
  EXPECT_NEAR(hitAt.x, 1.0f, 0.02f);
  game.step(60);  // half of its 2 s float-away, straight up
  EXPECT_NEAR(pos(balloon).x, hitAt.x, 1e-4f) << "no more sway";
  EXPECT_NEAR(pos(balloon).y, (hitAt.y + 150.0f) / 2, 1.5f);
  game.step(59);
  ASSERT_NE(game.find(balloon), nullptr);
  game.step(2);
  EXPECT_EQ(game.find(balloon), nullptr);
}

TEST_F(LevelTest, ABalloonHitBeforeItsSwayBeganStillFloatsAwayAndGoes) {
  openLevel(2);
  shoot("Late/Balloon/Hit");  // its sway waits 5 s
  const std::string late = at("Late");
  EXPECT_NEAR(pos(late).y, 5.0f, 1e-4f);
  game.step(75);  // half of its 2.5 s float-away
  EXPECT_NEAR(pos(late).x, 4.0f, 1e-4f);
  EXPECT_NEAR(pos(late).y, (5.0f + 150.0f) / 2, 1.5f);
  game.step(77);
  EXPECT_EQ(game.find(late), nullptr);
}

TEST_F(LevelTest, ABigBalloonRisesOnlyWhenBothItsBalloonsAreHit) {
  openLevel(2);
  const std::string big = at("Big");
  shoot("Big/BalloonA/Hit");
  EXPECT_FALSE(obj(at("Big/BalloonA")).activeSelf());
  EXPECT_TRUE(obj(at("Big/BalloonB")).activeSelf());
  EXPECT_EQ(comp<bigBaloonController>(big).targerHitCount, 1);
  EXPECT_FALSE(game.log().contains("big baloon move to top"));
  game.step(120);
  EXPECT_LT(pos(big).y, 8.5f) << "still swaying at its height";

  shoot("Big/BalloonB/Hit");
  EXPECT_TRUE(game.log().contains("big baloon move to top"));
  EXPECT_TRUE(comp<TargetAnimate>(big).isStopAnim);
  const float from = pos(big).y;
  game.step(120);  // half of its 4 s
  EXPECT_NEAR(pos(big).y, (from + 150.0f) / 2, 1.5f);
  game.step(125);
  EXPECT_EQ(game.find(big), nullptr);
}

// ---------------------------------------------------------------- cars

TEST_F(LevelTest, ACarThatReachesItsFailVolumeFailsTheLevel) {
  openLevel(3, false);
  const std::string car = at("CarDash/Car");
  const float x0 = pos(car).x;
  game.step(2000);
  EXPECT_EQ(pos(car).x, x0) << "no car sets out before play begins";
  EXPECT_FALSE(failed());
  GameManager::mee->playBegun = true;
  game.step(10);
  EXPECT_NEAR(pos(car).x - x0, 10 * 0.12f, 1e-3f) << "a fixed step a frame";
  ASSERT_TRUE(game.stepUntil([&] { return failed(); }, 800)) << game.log().dump();
  EXPECT_TRUE(GameManager::paused);
  EXPECT_EQ(GameManager::mee->loss, GameManager::Loss::VehicleThrough);
  // The failing contact comes when the front of the car's body meets the near face of the volume.
  EXPECT_NEAR(pos(car).x + 1.9f, 40.0f, 0.2f);
}

TEST_F(LevelTest, ADestroyedCarSpeedsThroughItsFailVolume) {
  openLevel(3);
  const std::string car = at("CarDash/Car");
  shoot("CarDash/Car/Front/Hit");
  EXPECT_FALSE(obj(at("CarDash/Car/Front")).activeSelf());
  EXPECT_EQ(comp<carController>(car).targerHitCount, 1);
  EXPECT_FALSE(comp<TargetAnimate2>(car).isTargetReached);
  shoot("CarDash/Car/Back/Hit");
  EXPECT_TRUE(game.log().contains("big baloon move to top"));
  auto& drive = comp<TargetAnimate2>(car);
  EXPECT_TRUE(drive.isStopAnim);
  EXPECT_TRUE(drive.isTargetReached);

  const float x = pos(car).x;
  game.step(1);
  EXPECT_NEAR(pos(car).x - x, 0.24f, 1e-3f) << "two steps a frame";
  ASSERT_TRUE(game.stepUntil([&] { return pos(car).x > 60.0f; }, 800));
  EXPECT_FALSE(failed());
  EXPECT_FALSE(drive.stopMoving);
}

TEST_F(LevelTest, ACarComesRoundAgainThroughItsRespawnVolume) {
  for (bool marker : {false, true}) {
    SCOPED_TRACE(marker ? "respawn x from the marker" : "back to where it started");
    openLevel(4);
    const std::string car = at("CarRun/Car");
    auto& drive = comp<TargetAnimate2>(car);
    if (marker) drive.respawnObj = &obj(at("Marker"));
    // Taken on the first frame, before its first step.
    const glm::vec3 start = drive.respawnPos;
    expectNear(start, {-40, 0, 70}, 1e-4f);
    ASSERT_TRUE(game.stepUntil([&] { return pos(car).x > 30.0f; }, 700));
    ASSERT_TRUE(game.stepUntil([&] { return pos(car).x < 0.0f; }, 200));
    const glm::vec3 back = marker ? glm::vec3(-20, start.y, start.z) : start;
    expectNear(pos(car), back, 1e-4f);
    game.step(10);
    EXPECT_NEAR(pos(car).x, back.x + 10 * 0.12f, 1e-3f) << "and drives its run again";
    EXPECT_FALSE(failed());
  }
}

TEST_F(LevelTest, ACarSetToStopHaltsForGoodAtItsFirstContact) {
  openLevel(4);
  const std::string car = at("CarRun/Car");
  auto& drive = comp<TargetAnimate2>(car);
  drive.isStopAnim = true;
  ASSERT_TRUE(game.stepUntil([&] { return drive.stopMoving; }, 800));
  const glm::vec3 stopped = pos(car);
  EXPECT_GT(stopped.x, 30.0f) << "the respawn volume was its first contact";
  game.step(120);
  expectNear(pos(car), stopped, 0.0f);
}

// ---------------------------------------------------------------- with the real bow

class BowTest : public LevelTest {
 protected:
  // Taps the objective board away and waits until the player may aim.
  void readyToAim() {
    ASSERT_TRUE(game.stepUntil([] { return !GameManager::paused; }, 5) || tapAway());
  }
  bool tapAway() {
    game.press({640, 300});
    game.step();
    game.release();
    return game.stepUntil([] { return !GameManager::paused; }, 120);
  }
  // A full draw from the middle of the screen and the release: the arrow flies straight ahead.
  Arrow& loose() {
    game.press({640, 360});
    game.step(14);
    game.release();
    game.step();
    auto* aim = obj(at("Rig/Main Camera")).getComponent<CameraStraightAim>();
    engine::SceneObject* a = aim ? aim->passingarrow.get() : nullptr;
    Arrow* arrow = a ? a->getComponent<Arrow>() : nullptr;
    if (!arrow || !arrow->started) throw std::runtime_error("no arrow flies\n" + game.log().dump());
    return *arrow;
  }
  // Puts the moving thing `group` so that its hit collider will cross the arrow's line
  // `distance` metres out just as the arrow gets there, given the group's own step per frame.
  void leadOnto(const std::string& group, const std::string& hit, float distance,
                const Arrow& arrow, glm::vec3 stepPerFrame = glm::vec3(0.0f)) {
    const float frames = distance / static_cast<float>(arrow.vel) * 60.0f;
    const glm::vec3 meet = arrow.transform().position() + glm::normalize(arrow.direct) * distance;
    engine::SceneObject& g = obj(at(group));
    g.transform().setPosition(g.transform().position() + (meet - stepPerFrame * frames) -
                              pos(at(hit)));
    game.world().system<engine::PhysicsSystem>().resetSweep(g);
  }
  // Steps until the shot is counted and the player aims again.
  void untilCounted(int arrowsBefore) {
    ASSERT_TRUE(
        game.stepUntil([&] { return GameManager::mee->Targets.ArrowCount < arrowsBefore; }, 200))
        << game.log().dump();
  }
};

TEST_F(BowTest, AnArrowSendsABalloonUpAndAway) {
  openLevel(2);
  readyToAim();
  Arrow& arrow = loose();
  engine::tween::stopAll(obj(at("Balloon1")));  // hold its sway so it can be put on the line
  leadOnto("Balloon1", "Balloon1/Balloon/Hit", 30.0f, arrow);
  ASSERT_TRUE(game.stepUntil([&] { return static_cast<bool>(arrow.hittedto); }, 60));
  EXPECT_EQ(arrow.hittedto.get(), &obj(at("Balloon1/Balloon/Hit")));
  untilCounted(8);  // the arrow is gone from here on
  EXPECT_TRUE(game.log().contains("move Baloon this object"));
  EXPECT_FALSE(obj(at("Balloon1/Balloon")).activeSelf());
  const float y = pos(at("Balloon1")).y;
  game.step(30);
  EXPECT_GT(pos(at("Balloon1")).y, y + 30.0f);
  game.step(100);
  EXPECT_EQ(game.find(at("Balloon1")), nullptr);
}

TEST_F(BowTest, TwoArrowsThroughACarsPlatesLetItRunThroughItsFailVolume) {
  openLevel(3);
  readyToAim();
  const glm::vec3 drive(0.12f, 0, 0);
  for (const char* plate : {"Front", "Back"}) {
    SCOPED_TRACE(plate);
    const int before = GameManager::mee->Targets.ArrowCount;
    Arrow& arrow = loose();
    const std::string hit = std::string("CarDash/Car/") + plate + "/Hit";
    leadOnto("CarDash/Car", hit, 25.0f, arrow, drive);
    ASSERT_TRUE(game.stepUntil([&] { return static_cast<bool>(arrow.hittedto); }, 60));
    EXPECT_EQ(arrow.hittedto.get(), &obj(at(hit))) << "the moving plate, met with lead";
    untilCounted(before);
    EXPECT_FALSE(obj(at(std::string("CarDash/Car/") + plate)).activeSelf());
    ASSERT_TRUE(game.stepUntil([] { return !GameManager::paused; }, 120));
  }
  auto& car = comp<TargetAnimate2>(at("CarDash/Car"));
  EXPECT_TRUE(car.isTargetReached);
  ASSERT_TRUE(game.stepUntil([&] { return pos(at("CarDash/Car")).x > 60.0f; }, 800));
  EXPECT_FALSE(failed());
}

}  // namespace
}  // namespace motion_test
