// The draw: the counter that makes a full draw on the fourteenth frame, relaxing when let go
// early, the crosshair, the pause, and the aim point that the drag moves and the clamps hold.
#include <cmath>

#include "engine/view/Camera.h"
#include "engine/view/MeshRenderer.h"
#include "gameplay/Header.h"
#include "tests/shot/ShotFixture.h"

namespace shot_test {
namespace {

// Reads the crosshair object's own active flag through the shared Header, so a level must be open
// before this is called.
bool aimerShown() {
  return Header::obj->aimer->activeSelf();
}

// How long the press is held, in frames, and whether letting go then looses an arrow.
struct DrawCase {
  int heldFrames;
  bool flies;
};

class DrawLength : public ShotTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawLength, OnlyAFullDrawLoosesAnArrow) {
  const DrawCase c = GetParam();
  drawAndLetGo(c.heldFrames);
  EXPECT_EQ(flying() != nullptr, c.flies);
  // The two cameras trade places: the follow camera is active only while an arrow flies, and a
  // cancelled draw never leaves the main one.
  EXPECT_EQ(obj(kMainCamera).activeSelf(), !c.flies);
  EXPECT_EQ(obj(kFollowCamera).activeSelf(), c.flies);
  // Long enough for a shot to end and be counted, so the five arrows become 4. After a cancelled
  // draw the same wait shows that nothing is taken late.
  game.step(400);
  EXPECT_EQ(gm().Targets.ArrowCount, c.flies ? 4 : 5);
}

// 13 and 14 sit on either side of the limit, and 40 shows that holding on past it still shoots.
INSTANTIATE_TEST_SUITE_P(Frames, DrawLength,
                         ::testing::Values(DrawCase{13, false}, DrawCase{14, true},
                                           DrawCase{40, true}),
                         [](const auto& info) { return std::to_string(info.param.heldFrames); });

TEST_F(ShotTest, TheCrosshairShowsOnTheFourteenthDrawingFrameAndHidesOnRelease) {
  game.press(kCentre);
  game.step(13);
  EXPECT_FALSE(aimerShown());
  game.release();
  game.step();
  EXPECT_FALSE(aimerShown()) << "an early release never shows it";
  // The counter falls by 5 a frame from the 53 it reached, so these frames bring it back to rest
  // and the second press counts its fourteen frames from the start.
  game.step(20);

  game.press(kCentre);
  game.step(13);
  EXPECT_FALSE(aimerShown());
  game.step();
  EXPECT_TRUE(aimerShown());
  game.step(10);
  EXPECT_TRUE(aimerShown()) << "a held full draw keeps it";
  game.release();
  game.step();
  EXPECT_FALSE(aimerShown());
}

// The crosshair is where the arrow goes: on a near board it sits off the middle of the screen by
// the bow's offset from the eye, and a release there strikes that board.
TEST_F(ShotTest, TheCrosshairSitsWhereTheArrowWillStrike) {
  const engine::Camera& lens = *obj(kMainCamera).getComponent<engine::Camera>();
  const auto aimerAt = [] { return glm::vec2(Header::obj->aimer->transform().position()); };
  game.press(kCentre);
  game.moveTo(kCentre + glm::vec2(-200, 90));
  game.step(20);
  ASSERT_TRUE(aimerShown());
  // Nothing on the line: the crosshair sits far along it, next to the middle of the view.
  const glm::vec3 farAway = lens.worldToScreenPoint(aim().arrowLine().point);
  EXPECT_NEAR(glm::distance(aimerAt(), glm::vec2(farAway)), 0.0f, 0.5f);
  EXPECT_EQ(aim().arrowLine().struck, nullptr);

  engine::SceneObject& held = obj(at("Rig/Main Camera/Archer/Figure/Bows/ArrowSeat/HeldArrow"));
  const glm::vec3 view = obj(kMainCamera).transform().forward();
  const glm::vec3 onLine = held.transform().position() + view * 6.0f;
  engine::SceneObject& board = obj(at("Board1"));
  board.transform().setPosition(board.transform().position() +
                                (onLine - obj(at("Board1/Board/Centre")).transform().position()));
  game.step();
  const CameraStraightAim::AimLine line = aim().arrowLine();
  ASSERT_NE(line.struck, nullptr);
  EXPECT_EQ(line.struck->parent(), &obj(at("Board1/Board")));
  const glm::vec3 mark = lens.worldToScreenPoint(line.point);
  EXPECT_NEAR(glm::distance(aimerAt(), glm::vec2(mark)), 0.0f, 0.5f);
  const glm::vec2 middle =
      glm::vec2(lens.worldToScreenPoint(held.transform().position() + view * 1000.0f));
  EXPECT_GT(glm::distance(aimerAt(), middle), 10.0f) << "the near board shows the bow's offset";

  game.release();
  game.step(90);
  EXPECT_EQ(gm()._hittargets.size(), 1u) << "the board the crosshair was on is hit";
}

TEST_F(ShotTest, TheArrowLeavesFromTheHeldArrowAlongTheView) {
  game.press(kCentre);
  game.step();
  EXPECT_EQ(sound->count("ArrowPull"), 1);
  game.moveTo(kCentre + glm::vec2(300, 120));  // a turned camera, so the view is not just +z
  // Thirty frames held in all, well past a full draw, and still no release sound: only letting go
  // shoots.
  game.step(29);
  EXPECT_EQ(sound->count("ArrowRelease"), 0);
  engine::SceneObject& held = obj(at("Rig/Main Camera/Archer/Figure/Bows/ArrowSeat/HeldArrow"));
  // Position and view are copied before the release, because the shot switches cameras and the
  // held arrow hangs under the main one.
  const glm::vec3 from = held.transform().position();
  const glm::vec3 view = obj(kMainCamera).transform().forward();
  // Guards the test itself. With an unturned camera, an arrow that simply flew along +z would pass
  // the direction checks below.
  ASSERT_LT(view.z, 0.9999f);
  game.release();
  game.step();

  Arrow* arrow = flying();
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(sound->count("ArrowRelease"), 1);
  EXPECT_EQ(aim().currentframe, 0);
  EXPECT_TRUE(arrow->started);
  // It starts where the held arrow was, on the held arrow's line.
  const glm::vec3 off = arrow->transform().position() - from;
  // Taking away the part of the offset that lies along the view leaves only the sideways part. The
  // arrow may be a little ahead on its line, up to the 0.1 allowed next, but not beside it.
  EXPECT_NEAR(glm::length(off - view * glm::dot(off, view)), 0.0f, 1e-3f);
  EXPECT_LT(glm::length(off), 0.1f);
  EXPECT_NEAR(glm::distance(arrow->direct, view), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(arrow->transform().forward(), view), 0.0f, 1e-4f);
  // The follow camera starts beside the arrow, looking at it.
  const glm::vec3 cam = obj(kFollowCamera).transform().position();
  EXPECT_NEAR(glm::distance(cam, arrow->transform().position() - glm::vec3(0.5f, 0, 0)), 0.0f,
              1e-4f);
  EXPECT_TRUE(follow().isstarted);
  EXPECT_EQ(follow().targett.get(), &arrow->object());
}

TEST_F(ShotTest, AnEarlyReleaseRelaxesTheBowAndShootsNothing) {
  game.press(kCentre);
  game.step(10);
  // The counter rests at 1 and gains 4 on each drawing frame: 1 + 10 * 4 = 41.
  EXPECT_EQ(aim().currentframe, 41);
  // A Ref, not a plain pointer, so that the check below can tell whether the object still exists.
  engine::Ref<engine::SceneObject> firstArrow = aim().passingarrow;
  game.release();
  // Relaxing takes 5 a frame from 41 and stops at 1. The repeated 1s at the end show that it rests
  // there and does not go below.
  for (int expected : {36, 31, 26, 21, 16, 11, 6, 1, 1, 1}) {
    game.step();
    EXPECT_EQ(aim().currentframe, expected);
  }
  EXPECT_FALSE(aim().started);
  ASSERT_TRUE(firstArrow);
  EXPECT_FALSE(firstArrow->activeSelf()) << "its arrow stays made but never flies";
  EXPECT_TRUE(obj(kMainCamera).activeSelf());

  // A new press draws again at once, with an arrow of its own.
  game.press(kCentre);
  game.step();
  EXPECT_EQ(aim().currentframe, 5);
  // The first arrow was not destroyed, so a different address really means a new object.
  EXPECT_NE(aim().passingarrow.get(), firstArrow.get());
  game.release();
  game.step(100);
  EXPECT_EQ(gm().Targets.ArrowCount, 5);
}

TEST_F(ShotTest, WhilePausedNeitherAPressNorAReleaseIsSeen) {
  GameManager::paused = true;
  game.press(kCentre);
  // Twenty frames would be a full draw if the press were seen.
  game.step(20);
  EXPECT_FALSE(aim().started);
  EXPECT_EQ(aim().currentframe, 1);
  EXPECT_FALSE(aim().passingarrow);
  // Let go while still paused, so that the next press is a fresh one.
  game.release();
  game.step();

  GameManager::paused = false;
  game.press(kCentre);
  game.step(5);  // counter 21
  GameManager::paused = true;
  game.release();
  game.step(5);
  EXPECT_TRUE(aim().started) << "the release went by while paused";
  // The counter neither rises nor relaxes during the pause: 1 + 5 * 4 = 21 before and after.
  EXPECT_EQ(aim().currentframe, 21);
  GameManager::paused = false;
  game.step();
  // 21 + 4: the release was missed, so the bow goes on drawing although nothing is pressed any
  // more.
  EXPECT_EQ(aim().currentframe, 25) << "still drawing";
}

TEST_F(ShotTest, DraggingMovesTheOffsetAndTheAimGlidesAfterIt) {
  const glm::vec3 start = aim().aimingpoint;
  EXPECT_NEAR(glm::distance(start, glm::vec3(0, 5, 10)), 0.0f, 1e-4f)
      << "10 m in front of the camera";
  game.press(kCentre);
  game.step();
  game.moveTo(kCentre + glm::vec2(100, 40));  // right and up
  game.step();
  const glm::vec3 offset = aim().offsetaiming;
  // The offset moves by half the drag, 100 giving 50 across and 40 giving 20 up, and its depth
  // does not change.
  EXPECT_NEAR(offset.x, start.x + 50.0f, 1e-3f);
  EXPECT_NEAR(offset.y, start.y + 20.0f, 1e-3f);
  EXPECT_NEAR(offset.z, start.z, 1e-5f);

  // The finger stays still: the aim keeps gliding a thousandth of the remaining way a frame.
  const glm::vec3 before = aim().aimingpoint;
  game.step(100);
  // Each frame leaves 0.999 of the remaining way, so after 100 frames about 0.905 of it is left
  // and the aim has covered not quite a tenth.
  const glm::vec3 expected = offset + (before - offset) * std::pow(0.999f, 100.0f);
  EXPECT_NEAR(aim().aimingpoint.x, expected.x, 1e-3f);
  EXPECT_NEAR(aim().aimingpoint.y, expected.y, 1e-3f);
  const glm::vec3 cam = obj(kMainCamera).transform().position();
  EXPECT_GT(
      glm::dot(obj(kMainCamera).transform().forward(), glm::normalize(aim().aimingpoint - cam)),
      0.99999f)
      << "the camera looks at the aim point";

  // The next draw resumes gliding towards the offset this one left.
  game.release();
  game.step();
  // A new draw has to wait for the shot to end, which the return of the main camera marks.
  ASSERT_TRUE(game.stepUntil([&] { return obj(kMainCamera).activeSelf(); }, 400));
  const glm::vec3 kept = aim().aimingpoint;
  game.press(kCentre);
  game.step(5);
  // Pressing without dragging adds nothing to the offset, and the aim still moves right towards
  // it.
  EXPECT_EQ(aim().offsetaiming, offset);
  EXPECT_GT(aim().aimingpoint.x, kept.x);
}

// A world and level with the sideways range expected there. An open side is tested with isnan,
// because NaN does not compare equal even to itself.
struct ClampCase {
  int world;
  int level;
  float minX, maxX;  // NAN: no limit that side
};

class AimClamp : public ShotTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(AimClamp, TheAimPointStaysInsideTheLevelsRange) {
  const ClampCase c = GetParam();
  GameManager::selectedWorld = c.world;
  GameManager::lvlNumber = c.level;
  // One long draw: far right and up, then far left and down.
  game.press(kCentre);
  game.step();
  // The drag puts the offset about 1000 to the right, and 80 frames cover some 77 of that, past
  // every limit in the table and past the 30 that stands for "no limit".
  game.moveTo(kCentre + glm::vec2(2000, 2000));
  game.step(80);
  const glm::vec3 right = aim().aimingpoint;
  game.moveTo(kCentre + glm::vec2(-6000, -6000));
  game.step(80);
  const glm::vec3 left = aim().aimingpoint;
  if (std::isnan(c.maxX))
    EXPECT_GT(right.x, 30.0f);
  else
    EXPECT_FLOAT_EQ(right.x, c.maxX);
  if (std::isnan(c.minX))
    EXPECT_LT(left.x, -30.0f);
  else
    EXPECT_FLOAT_EQ(left.x, c.minX);
  // Height is held between 2 and 12 in every case, even where the sides are open.
  EXPECT_FLOAT_EQ(right.y, 12.0f);
  EXPECT_FLOAT_EQ(left.y, 2.0f);
}

// Level 7 appears in both worlds with different ranges, so the level number alone does not decide.
// Levels 0 and 51 of world 1 have no side limits.
INSTANTIATE_TEST_SUITE_P(Levels, AimClamp,
                         ::testing::Values(ClampCase{1, 7, -10, 3}, ClampCase{1, 3, -30, -10},
                                           ClampCase{1, 2, -10, 10}, ClampCase{1, 0, NAN, NAN},
                                           ClampCase{1, 51, NAN, NAN}, ClampCase{2, 7, -10, 10},
                                           ClampCase{2, 3, -10, 10}),
                         [](const auto& info) {
                           return "World" + std::to_string(info.param.world) + "Level" +
                                  std::to_string(info.param.level);
                         });

}  // namespace
}  // namespace shot_test
