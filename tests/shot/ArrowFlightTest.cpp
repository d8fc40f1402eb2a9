// The arrow in the air: a straight line at full speed, the slow last two arrows, the give-up
// when it meets nothing, the follow camera, and what a pause does mid-flight.
#include "engine/physics/Collider.h"
#include "gameplay/UIManager.h"
#include "tests/shot/ShotFixture.h"

namespace shot_test {
namespace {

TEST_F(ShotTest, AFullSpeedArrowFliesStraightAlongTheView) {
  game.press(kCentre);
  game.step();
  game.moveTo(kCentre + glm::vec2(-200, 300));
  // Twenty frames held in all, more than the fourteen a full draw needs.
  game.step(19);
  game.release();
  game.step();
  Arrow* arrow = flying();
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->vel, 150);
  EXPECT_FALSE(arrow->isSlowMotion);
  // Measured from after the launch frame, so the 30 frames below are whole flight steps: 150 * 0.5
  // s = 75.
  const glm::vec3 from = arrow->transform().position();
  const glm::vec3 dir = arrow->direct;
  game.step(30);
  EXPECT_NEAR(glm::distance(arrow->transform().position(), from + dir * 150.0f * 0.5f), 0.0f, 1e-2f)
      << "75 m in half a second, no drop";
}

struct SpeedCase {
  int arrowsLeft;
  bool slow;
};

class ArrowSpeed : public ShotTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(ArrowSpeed, TheLastTwoArrowsStartSlowAndSpeedUpFrameByFrame) {
  const SpeedCase c = GetParam();
  // Set before the shot, because the arrow's speed is chosen from the number left when it is
  // loosed.
  gm().Targets.ArrowCount = c.arrowsLeft;
  Arrow& arrow = shoot();
  EXPECT_EQ(arrow.isSlowMotion, c.slow);
  if (!c.slow) {
    EXPECT_EQ(arrow.vel, 150);
    return;
  }
  EXPECT_EQ(arrow.vel, 20);
  const glm::vec3 from = arrow.transform().position();
  float covered = 0;
  int frames = 0;
  auto fly = [&](int n) {
    for (int i = 0; i < n; ++i, ++frames) {
      game.step();
      // The speed changes from frame to frame, so the distance is summed one frame at a time,
      // using the speed as it stands after each step.
      covered += static_cast<float>(arrow.vel) / 60.0f;
    }
  };
  // One unit a frame at first: 20 + 30 = 50.
  fly(30);
  EXPECT_EQ(arrow.vel, 50);
  // The gain is now two a frame on average: 35 frames take 50 to 120, where it stops, short of the
  // 150 of a normal arrow.
  fly(35);
  EXPECT_EQ(arrow.vel, 120);
  fly(10);
  EXPECT_EQ(arrow.vel, 120) << "and holds";
  // The straight distance equals the summed one only if the arrow moves at its stated speed and
  // does not bend.
  EXPECT_NEAR(glm::distance(arrow.transform().position(), from), covered, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Arrows, ArrowSpeed,
                         ::testing::Values(SpeedCase{3, false}, SpeedCase{2, true},
                                           SpeedCase{1, true}),
                         [](const auto& info) { return std::to_string(info.param.arrowsLeft); });

// The arrows left when shooting and the flight time after which the arrow gives up. An arrow that
// starts slow is given one second less.
struct GiveUpCase {
  int arrowsLeft;
  float seconds;
};

class GiveUp : public ShotTest, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GiveUp, AnArrowThatMeetsNothingGivesUpAndStillCostsTheArrow) {
  const GiveUpCase c = GetParam();
  gm().Targets.ArrowCount = c.arrowsLeft;
  Arrow& arrow = shoot();
  // Tells later whether the object was destroyed. The plain reference to the arrow must not be
  // used once the shot has been counted.
  engine::Ref<engine::SceneObject> arrowObject(&arrow.object());
  const char* giveUp = "------------------- forceStop missed arrow";
  // Adding 0.5 rounds to the nearest frame: 4.5 s gives 270 and 3.5 s gives 210.
  const int atFrame = static_cast<int>(c.seconds * 60.0f + 0.5f);

  // Nothing may happen up to two frames before the time, and all of it must have happened one
  // frame after, which leaves a window of three frames.
  game.step(atFrame - 2);
  EXPECT_FALSE(game.log().contains(giveUp));
  EXPECT_TRUE(arrow.started);
  game.step(3);
  EXPECT_TRUE(game.log().contains(engine::log::Level::Error, giveUp));
  EXPECT_FALSE(arrow.started);
  EXPECT_TRUE(arrow.stopMovement);
  EXPECT_EQ(arrow.backcounter, -100);
  EXPECT_EQ(scoreText(), "missed");
  EXPECT_EQ(sound->count("Miss"), 1) << "the pop-up's";
  EXPECT_FALSE(follow().isstarted);
  const glm::vec3 stoppedAt = arrow.transform().position();
  game.step(10);
  EXPECT_EQ(arrow.transform().position(), stoppedAt);
  EXPECT_EQ(gm().Targets.ArrowCount, c.arrowsLeft) << "counted a second later";

  // With the 10 frames above this makes 62, just over the second that passes before a miss is
  // counted. Only then is the arrow destroyed and the main camera brought back.
  game.step(52);
  EXPECT_EQ(gm().Targets.ArrowCount, c.arrowsLeft - 1);
  EXPECT_FALSE(arrowObject);
  EXPECT_TRUE(obj(kMainCamera).activeSelf());
  EXPECT_FALSE(obj(kFollowCamera).activeSelf());
  EXPECT_FALSE(UIManager::obj->DisplayScore->object().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Arrows, GiveUp,
                         ::testing::Values(GiveUpCase{5, 4.5f}, GiveUpCase{2, 3.5f}),
                         [](const auto& info) { return std::to_string(info.param.arrowsLeft); });

TEST_F(ShotTest, TheFollowCameraChasesTheArrowAndWatchesOnceTold) {
  Arrow& arrow = shoot();
  game.step(20);
  engine::Transform& cam = obj(kFollowCamera).transform();
  const glm::vec3 toArrow = arrow.transform().position() - cam.position();
  // The camera starts half a metre from the arrow and falls behind, but the arrow covers 2.5 m a
  // frame, about 50 m by now, so a gap under 20 shows that it is following.
  EXPECT_GT(glm::length(toArrow), 10.0f);
  EXPECT_LT(glm::length(toArrow), 20.0f) << "it keeps up";
  // It turns before the arrow takes this frame's step.
  EXPECT_GT(glm::dot(cam.forward(), glm::normalize(toArrow)), 0.999f);

  // Stops the camera's travel but not its turning: the position must stay exactly equal while the
  // view keeps to the arrow.
  follow().StopAim();
  const glm::vec3 parked = cam.position();
  game.step(10);
  EXPECT_EQ(cam.position(), parked);
  EXPECT_GT(glm::dot(cam.forward(), glm::normalize(arrow.transform().position() - parked)), 0.9999f)
      << "still watching";
}

TEST_F(ShotTest, APausePageOpenedMidFlightDoesNotFreezeTheArrow) {
  Arrow& arrow = shoot();
  game.step(5);
  UIManager::obj->OnPauseClick();
  EXPECT_EQ(game.world().time().timeScale, 0.0f);
  // The pause page has set the time scale to 0, and a single frame with an arrow in the air puts
  // it back to 1.
  game.step();
  EXPECT_EQ(game.world().time().timeScale, 1.0f);
  const glm::vec3 p = arrow.transform().position();
  game.step();
  // A full-speed step is 150 / 60 = 2.5 m, so more than 2 means the arrow is not slowed either.
  EXPECT_GT(glm::distance(arrow.transform().position(), p), 2.0f);
}

TEST_F(ShotTest, TheAimRayRecordsWhatLiesAheadButNotATimeUpVolume) {
  // Both stand across the line the held arrow lies on before the camera turns.
  const glm::vec3 held =
      obj(at("Rig/Main Camera/Archer/Figure/Bows/ArrowSeat/HeldArrow")).transform().position();
  obj(at("Board1")).transform().setPosition({held.x, held.y, 40});
  Arrow& first = shoot();
  EXPECT_NEAR(first.aimpoint.z, 40.0f - 0.09f - 0.02f, 0.02f) << "the front of the board";
  // The next arrow can be drawn only once this shot is over and the main camera is back.
  ASSERT_TRUE(game.stepUntil([&] { return obj(kMainCamera).activeSelf(); }, 200));

  obj(at("TimeUpTrigger")).transform().setPosition({held.x, held.y, 25});
  Arrow& second = shoot();
  // The volume at 25 is nearer than where the board was put, at 40. The aim point stays at zero,
  // so neither the volume nor anything behind it is recorded.
  EXPECT_EQ(second.aimpoint, glm::vec3(0.0f));
}

TEST_F(ShotTest, ATimeUpVolumePausesAndOpensTheContinueOffer) {
  engine::SceneObject& volume = obj(at("TimeUpTrigger"));
  EXPECT_FALSE(volume.getComponent<engine::MeshRenderer>()->enabled()) << "invisible in play";
  volume.transform().setPosition({0, 5, 25});
  shoot();
  // At 2.5 m a frame the arrow reaches the volume in about ten frames, so 30 leave room to spare.
  ASSERT_TRUE(game.stepUntil([] { return GameManager::paused; }, 30));
  EXPECT_TRUE(game.log().contains("OnTimeUp"));
  EXPECT_EQ(SaveMe::mee->openCount, 1);
  // To the arrow it is scenery: a miss that still costs the arrow.
  EXPECT_TRUE(game.log().contains(engine::log::Level::Error, "Target missed"));
  // Just over the one second before a shot is counted. The count goes from 5 to 4 although the
  // game is paused, so the paused flag does not hold it back.
  game.step(61);
  EXPECT_EQ(gm().Targets.ArrowCount, 4);
  EXPECT_TRUE(GameManager::paused) << "still paused after the shot is counted";
}

}  // namespace
}  // namespace shot_test
