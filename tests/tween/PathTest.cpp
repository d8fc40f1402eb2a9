// Path geometry (straight and centripetal Catmull-Rom, open and closed) and path tweens on a real
// world: partial runs, timing by speed or duration, time scale, orientation, locks, control.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/tween/PathTween.h"
#include "engine/tween/TweenSystem.h"
#include "tests/harness/Frame.h"

using namespace engine;
namespace tw = engine::tween;

namespace {
using testing_support::kFrame;
using testing_support::steps;

// Checks path geometry on Path objects alone, then path tweens by stepping a World and reading
// where the object stands. pathThrough fills in a spec, followPath binds it to an object as a
// tween, and play() or run() sets it going; the PathRun that run() returns tells when that part is
// over. Frame counts are worked out at 60 frames a second, so 30 steps at speed 10 cover 5 units.
// Waypoints where a run ends are mostly compared exactly, while points in mid-run go through
// expectNear, which allows a distance of tol.
void expectNear(const glm::vec3& got, const glm::vec3& want, float tol, const std::string& what) {
  EXPECT_LE(glm::distance(got, want), tol)
      << what << ": got (" << got.x << ", " << got.y << ", " << got.z << ") want (" << want.x
      << ", " << want.y << ", " << want.z << ")";
}

// An L: 10 along x, then 10 along z.
const std::vector<glm::vec3> kEll = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
// A zigzag with uneven spacing, where a uniform Catmull-Rom would loop or overshoot badly.
const std::vector<glm::vec3> kZig = {{0, 0, 0}, {2, 1, 0}, {12, 0, 3}, {13, 2, 4}, {20, 0, 0}};

// Timed by speed (units a second) unless the test changes `timing`.
tw::PathSpec pathThrough(std::vector<glm::vec3> points, tw::PathShape shape = tw::PathShape::Linear,
                         float amount = 10.0f) {
  tw::PathSpec setup;
  setup.points = std::move(points);
  setup.shape = shape;
  setup.amount = amount;
  return setup;
}

// Gives each test a fresh world with one object at the origin, and collects log lines in cap so a
// test can ask for a warning or for silence.
struct PathFixture : ::testing::Test {
  World w;
  SceneObject* obj = nullptr;
  log::Capture cap;
  void SetUp() override {
    log::setConsole(log::Console::Off);
    obj = w.createObject("Mover");
  }
  // Each call adds one more tween to the same obj, and it stands paused until play() or run(). The
  // speed lands in the spec's amount.
  tw::PathTween make(std::vector<glm::vec3> pts, tw::PathShape shape = tw::PathShape::Linear,
                     float speed = 10.0f) {
    return tw::followPath(*obj, pathThrough(std::move(pts), shape, speed));
  }
  glm::vec3 pos() const { return obj->transform().position(); }
};
}  // namespace

TEST(TweenPathGeometry, StraightPathPassesThroughItsPointsAndClosingAddsTheWayBack) {
  const tw::Path open(kEll, tw::PathShape::Linear, false);
  EXPECT_FLOAT_EQ(open.length(), 20.0f);
  // distanceOf turns a waypoint's index into a distance along the path, which is what at() takes.
  // The corner must come back exactly, not just closely.
  EXPECT_EQ(open.at(open.distanceOf(1)), kEll[1]);
  expectNear(open.at(5), {5, 0, 0}, 1e-5f, "middle of the first leg");
  expectNear(open.at(15), {10, 0, 5}, 1e-5f, "middle of the second leg");
  EXPECT_EQ(open.at(99), kEll[2]) << "clamped to the end";

  const tw::Path closed(kEll, tw::PathShape::Linear, true);
  EXPECT_EQ(closed.segmentCount(), 3u);
  // The closing leg runs from (10, 0, 10) to the origin, sqrt(10² + 10²) or about 14.14 units, so
  // the loop measures about 34.14.
  EXPECT_NEAR(closed.length(), 20.0f + std::sqrt(200.0f), 1e-4f);
  EXPECT_EQ(closed.at(closed.length()), kEll[0]) << "ends where it began";
  expectNear(closed.at(20.0f + std::sqrt(200.0f) / 2), {5, 0, 5}, 1e-4f, "the closing leg");
  // On a closed path of three points, index 3 means the first point again after a full round, so
  // its distance is the whole length and not 0.
  EXPECT_FLOAT_EQ(closed.distanceOf(3), closed.length());
}

TEST(TweenPathGeometry, CurvePassesThroughEveryPointSmoothlyAtAnEvenPace) {
  for (bool closed : {false, true}) {
    const tw::Path path(kZig, tw::PathShape::Curved, closed);
    for (std::size_t i = 0; i < kZig.size(); ++i)
      EXPECT_EQ(path.at(path.distanceOf(i)), kZig[i]) << "waypoint " << i;
    // No kink at an interior point: the way in and the way out agree.
    for (std::size_t i = 1; i + 1 < kZig.size(); ++i) {
      const float d = path.distanceOf(i);
      const glm::vec3 in = glm::normalize(path.at(d) - path.at(d - 0.05f));
      const glm::vec3 out = glm::normalize(path.at(d + 0.05f) - path.at(d));
      // Both directions are unit vectors, so a dot product above 0.99 allows a turn of about 8
      // degrees over the 0.1 units around the waypoint.
      EXPECT_GT(glm::dot(in, out), 0.99f) << "waypoint " << i << (closed ? " closed" : "");
    }
    // Equal steps of distance are equal steps in space, and the curve really bends.
    float worstPace = 0.0f;
    // The path is cut into 400 steps of equal distance, and each is measured again as ten short
    // chords, since one chord would cut across a bend and come out too short. No step may differ
    // from ds by 3 percent or more.
    const float ds = path.length() / 400.0f;
    for (int k = 0; k < 400; ++k) {
      float step = 0.0f;  // the way actually covered, finely measured
      for (int j = 0; j < 10; ++j)
        step += glm::distance(path.at(ds * (k + j / 10.0f)), path.at(ds * (k + (j + 1) / 10.0f)));
      worstPace = std::max(worstPace, std::abs(step - ds) / ds);
    }
    EXPECT_LT(worstPace, 0.03f) << (closed ? "closed" : "open");
    // A curve through the same points is longer than the straight legs, so this fails if the
    // curved shape is drawn as straight lines.
    EXPECT_GT(path.length(), tw::Path(kZig, tw::PathShape::Linear, closed).length());
  }
  // Centripetal knots keep the curve close to its points: no wide loop on the short hop 2-3.
  const tw::Path path(kZig, tw::PathShape::Curved, false);
  // Points 2 and 3 are sqrt(1 + 4 + 1), about 2.45 units apart, so the limit of 2.5 leaves the
  // curve hardly any room to swing away from point 2 on this hop.
  for (float d = path.distanceOf(2); d <= path.distanceOf(3); d += 0.01f)
    EXPECT_LT(glm::distance(path.at(d), kZig[2]), 2.5f);
}

TEST(TweenPathGeometry, RepeatedAndTooFewPointsGiveFiniteAnswers) {
  // Repeated points make legs of length zero, where a division by the length would give NaN. The
  // scan starts before 0 and goes past the end, so distances that need clamping are covered too.
  const tw::Path dup({{0, 0, 0}, {0, 0, 0}, {5, 0, 0}, {5, 0, 0}}, tw::PathShape::Curved, true);
  for (float d = -1; d < dup.length() + 1; d += 0.1f) {
    const glm::vec3 p = dup.at(d);
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << d;
  }
  // A single point is a path of length 0 that answers with that point at any distance; a path with
  // no points answers with the origin.
  const tw::Path one({{1, 2, 3}}, tw::PathShape::Curved, true);
  EXPECT_EQ(one.length(), 0.0f);
  EXPECT_EQ(one.at(5), glm::vec3(1, 2, 3));
  EXPECT_EQ(tw::Path().at(1), glm::vec3(0));
}

using TweenPaths = PathFixture;

TEST_F(TweenPaths, CreatedPausedThenPlayedPausedKilled) {
  tw::PathTween t = make(kEll);
  steps(w, 30);
  EXPECT_EQ(pos(), glm::vec3(0));
  EXPECT_TRUE(t.isPaused());
  t.play();
  steps(w, 30);
  expectNear(pos(), {5, 0, 0}, 1e-3f, "half a second at 10 per second");
  t.pause();
  EXPECT_TRUE(t.isPaused());
  steps(w, 30);
  expectNear(pos(), {5, 0, 0}, 1e-3f, "held while paused");
  t.play();
  // The 15 units left need 90 frames; the other 60 show that the object rests at the end.
  steps(w, 150);
  EXPECT_EQ(pos(), kEll[2]);
  EXPECT_TRUE(t.finished());
  EXPECT_TRUE(t.alive()) << "never killed by reaching the end";
  // The run puts the object on waypoint 0 inside the call, before any step.
  t.run(0, 1);
  EXPECT_EQ(pos(), kEll[0]) << "a new run starts at its first waypoint";
  t.kill();
  EXPECT_FALSE(t.alive());
  // A killed tween counts as finished, so code waiting for it is released, and it leaves the
  // object where it stood.
  EXPECT_TRUE(t.finished());
  EXPECT_FALSE(t.isPaused());
  steps(w, 30);
  EXPECT_EQ(pos(), kEll[0]);
}

TEST_F(TweenPaths, PartialRunsEndExactlyOnTheirWaypoint) {
  struct Case {
    int from, to;
    bool closed;
    glm::vec3 end;
  };
  // An end of -1 stands for the end of the path: kZig[4] when it is open, but kZig[0] again when
  // it is closed.
  const Case cases[] = {
      {0, 1, false, kZig[1]},  {1, 2, false, kZig[2]},  {3, 4, false, kZig[4]},
      {-1, 2, false, kZig[2]}, {2, -1, false, kZig[4]}, {4, -1, true, kZig[0]},
      {3, 1, false, kZig[1]},  // backwards
  };
  for (const Case& c : cases) {
    World w2;
    SceneObject* o = w2.createObject("M");
    tw::PathSpec setup = pathThrough(kZig, tw::PathShape::Curved, 7.0f);
    setup.closed = c.closed;
    tw::PathTween t = tw::followPath(*o, setup);
    tw::PathRun r = t.run(c.from, c.to);
    // The 1200 frames allow 140 units at speed 7, far more than any of these runs needs, so a run
    // that does not end fails the test and does not hang it.
    for (int i = 0; i < 1200 && !r.finished(); ++i) w2.step(kFrame);
    EXPECT_TRUE(r.finished()) << c.from << "->" << c.to;
    EXPECT_EQ(o->transform().position(), c.end) << c.from << "->" << c.to;
  }
}

TEST_F(TweenPaths, SpeedTimingTakesLengthOverSpeedAndTimeScalesIt) {
  struct Case {
    float worldScale, tweenScale;
    int frames;  // 20 units at 10 per second
  };
  // Each count is 2 seconds of 60 frames divided by both scales: 120 / (0.5 x 1) = 240, and 120 /
  // (2 x 0.5) = 120.
  const Case cases[] = {{1, 1, 120}, {1, 2, 60}, {0.5f, 1, 240}, {2, 0.5f, 120}};
  for (const Case& c : cases) {
    World w2;
    SceneObject* o = w2.createObject("M");
    tw::PathTween t = tw::followPath(*o, pathThrough(kEll));
    EXPECT_DOUBLE_EQ(t.duration(), 2.0);
    w2.setTimeScale(c.worldScale);
    t.setTimeScale(c.tweenScale);
    tw::PathRun r = t.run(-1, -1);
    // Stopping one frame short and then taking one more pins the end to the exact frame, so summed
    // rounding must not cost an extra one.
    steps(w2, c.frames - 1);
    EXPECT_FALSE(r.finished()) << c.worldScale << " x " << c.tweenScale;
    steps(w2, 1);
    EXPECT_TRUE(r.finished()) << c.worldScale << " x " << c.tweenScale;
  }
  tw::PathTween t = make(kEll);
  t.play();
  t.setTimeScale(0);
  steps(w, 60);
  EXPECT_EQ(pos(), kEll[0]) << "a tween time scale of 0 halts it";
  // A negative scale is taken as 0 with a warning, so a tween cannot be made to run backwards this
  // way.
  t.setTimeScale(-3);
  EXPECT_EQ(t.timeScale(), 0.0f);
  EXPECT_TRUE(cap.contains(log::Level::Warning, "time scale"));
  // With the tween's own scale back at 1, the world's scale is what holds the object still in the
  // next check.
  t.setTimeScale(1);
  w.setTimeScale(0);
  steps(w, 60);
  EXPECT_EQ(pos(), kEll[0]) << "and so does the game's";
}

TEST_F(TweenPaths, DurationTimingSharesTheTimeByLengthAndEasesEachRun) {
  // Legs of 10 and 20: a 3-second path gives them 1 s and 2 s.
  tw::PathSpec setup =
      pathThrough({{0, 0, 0}, {10, 0, 0}, {30, 0, 0}}, tw::PathShape::Linear, 3.0f);
  setup.timing = tw::Timing::Duration;
  setup.ease = tw::findEase("in-out-sine");
  tw::PathTween t = tw::followPath(*obj, setup);
  tw::PathRun r = t.run(0, 1);
  // 15 of the first leg's 60 frames are a quarter of that run, where the curve gives (1 -
  // cos(pi/4)) / 2. Easing over the whole 3 seconds would give a different place.
  steps(w, 15);
  EXPECT_NEAR(pos().x, 10.0f * 0.146447f, 1e-3f) << "in-out-sine at a quarter of the run";
  steps(w, 45);
  EXPECT_TRUE(r.finished());
  r = t.run(1, 2);
  // Half of the second leg's 120 frames: the curve is at 0.5, so x is 10 + 20 x 0.5 = 20.
  steps(w, 60);
  EXPECT_NEAR(pos().x, 20.0f, 1e-3f);
  steps(w, 60);
  EXPECT_TRUE(r.finished());
  EXPECT_EQ(pos().x, 30.0f);
}

TEST_F(TweenPaths, RelativeAndLocalPlacement) {
  SceneObject* parent = w.createObject("Parent");
  parent->transform().setLocalPosition({50, 0, 0});
  SceneObject* child = w.createObject("Child", parent);
  child->transform().setLocalPosition({1, 1, 1});
  tw::PathSpec setup = pathThrough(kEll);
  setup.local = true;
  setup.relative = true;
  tw::PathTween t = tw::followPath(*child, setup);
  // The offset is taken when the run starts, not when the tween is made. From (2, 0, 0) the first
  // leg ends at local x 12, which under the parent at 50 is world x 62; the earlier (1, 1, 1)
  // plays no part.
  child->transform().setLocalPosition({2, 0, 0});  // where it stands when it starts counts
  tw::PathRun r = t.run(0, 1);
  steps(w, 60);
  EXPECT_TRUE(r.finished());
  EXPECT_EQ(child->transform().localPosition(), glm::vec3(12, 0, 0));
  EXPECT_EQ(child->transform().position(), glm::vec3(62, 0, 0));

  setup.relative = false;
  setup.local = false;
  tw::PathTween world = tw::followPath(*child, setup);
  r = world.run(0, 2);
  // Two legs of 10 units at speed 10 take 120 frames. The parent's offset of 50 must be taken out
  // again for the child to land on the world point.
  steps(w, 120);
  expectNear(child->transform().position(), kEll[2], 1e-4f, "world points, under a parent");
}

TEST_F(TweenPaths, OrientationFacesTheWayOfTravelOrLooksAhead) {
  tw::PathSpec setup = pathThrough(kEll);
  setup.orient = true;
  tw::PathTween t = tw::followPath(*obj, setup);
  t.run(0, 2);
  steps(w, 30);
  expectNear(obj->transform().forward(), {1, 0, 0}, 1e-4f, "first leg, along +x");
  // 90 frames in all make 15 units, halfway down the second leg. The next 60 run past the end at
  // 20, where no path is left to take a direction from, so the last one has to hold.
  steps(w, 60);
  expectNear(obj->transform().forward(), {0, 0, 1}, 1e-4f, "second leg, along +z");
  steps(w, 60);
  expectNear(obj->transform().forward(), {0, 0, 1}, 1e-4f, "at the end, still along +z");
  t.run(2, 0);
  steps(w, 30);
  expectNear(obj->transform().forward(), {0, 0, -1}, 1e-4f, "running back, facing back");

  setup.lookAhead = 0.75f;  // 15 of the 20 units ahead: from the start, (10, 0, 5)
  tw::PathTween ahead = tw::followPath(*obj, setup);
  // No step is taken before the check, so run() must also turn the object at once. The point
  // looked at lies beyond waypoint 1, where this run ends, so looking ahead uses the whole path.
  ahead.run(0, 1);
  expectNear(obj->transform().forward(), glm::normalize(glm::vec3(10, 0, 5)), 1e-4f,
             "looking ahead round the corner");
}

TEST_F(TweenPaths, LockedAxesAreLeftAlone) {
  tw::PathSpec setup = pathThrough({{0, 0, 0}, {0, 10, 10}});  // climbing at 45 degrees along +z
  setup.orient = true;
  obj->transform().setLocalEulerAngles({0, 0, 20});
  tw::PathTween climb = tw::followPath(*obj, setup);
  climb.run(0, 1);
  steps(w, 30);
  // The slope (0, 10, 10) has a unit direction whose y is sqrt(0.5), the forward of an object
  // pitched up 45 degrees.
  EXPECT_NEAR(obj->transform().forward().y, std::sqrt(0.5f), 1e-4f) << "pitched up the slope";
  // The climb takes about 85 frames and is still running after 30, so it has to go before a second
  // tween drives the same object.
  climb.kill();

  obj->transform().setLocalPosition({0, 5, 0});
  obj->transform().setLocalEulerAngles({0, 0, 20});
  // Axis flags combine with |. Yaw stays free here, and so do x and z of the position.
  setup.lockRotation = tw::X | tw::Z;
  setup.lockPosition = tw::Y;
  tw::PathTween level = tw::followPath(*obj, setup);
  level.run(0, 1);
  steps(w, 30);
  const glm::vec3 e = obj->transform().localEulerAngles();
  EXPECT_NEAR(e.x, 0.0f, 1e-3f) << "pitch locked";
  EXPECT_NEAR(e.z, 20.0f, 1e-3f) << "roll locked";
  // The path climbs from 0 to 10, so a height still at the 5 set above shows that Y was left out.
  EXPECT_FLOAT_EQ(pos().y, 5.0f) << "height locked";
  EXPECT_GT(pos().z, 1.0f) << "the free axes still move";
}

TEST_F(TweenPaths, PauseResumeAndKillEveryTweenOfAnObject) {
  tw::PathTween moving = make(kEll);
  moving.play();
  tw::PathTween fresh = make(kEll);
  SceneObject* other = w.createObject("Other");
  tw::PathTween theirs = tw::followPath(*other, pathThrough(kEll));
  theirs.play();
  steps(w, 10);
  tw::pauseAll(*obj);
  EXPECT_TRUE(moving.isPaused());
  const glm::vec3 held = pos();
  steps(w, 10);
  EXPECT_EQ(pos(), held);
  // 20 frames at speed 10 make about 3.33 units; had this tween stopped with the others it would
  // stand at about 1.67.
  EXPECT_GT(other->transform().position().x, 3.0f) << "another object's tween runs on";
  tw::resumeAll(*obj);
  EXPECT_FALSE(moving.isPaused());
  EXPECT_TRUE(fresh.isPaused()) << "resuming does not start a tween that was never played";
  steps(w, 10);
  EXPECT_GT(pos().x, held.x);
  tw::stopAll(*obj);
  EXPECT_FALSE(moving.alive());
  EXPECT_FALSE(fresh.alive());
  EXPECT_TRUE(theirs.alive());
  // Stopping removes the tweens from the system's count, not just from motion: the one left
  // belongs to the other object.
  EXPECT_EQ(w.system<tw::TweenSystem>().pathCount(), 1u);
}

TEST_F(TweenPaths, TooFewPointsNeverHangAndADestroyedObjectEndsItsTween) {
  // With closed set, even the way back has no second point to lead to. A run must then be finished
  // as soon as it is made, or a routine waiting for it would not wake.
  for (std::size_t n : {0u, 1u}) {
    cap.clear();
    std::vector<glm::vec3> pts(n, glm::vec3(4, 5, 6));
    tw::PathSpec setup;
    setup.points = pts;
    setup.closed = true;
    tw::PathTween t = tw::followPath(*obj, setup);
    EXPECT_TRUE(cap.contains(log::Level::Warning, "point")) << n;
    EXPECT_TRUE(t.run(-1, -1).finished()) << n;
    EXPECT_TRUE(t.run(0, 1).finished()) << n;
    t.play();
    steps(w, 2);
    EXPECT_TRUE(t.finished());
    // One point still gives the object a place to stand; with none there is nowhere to put it, so
    // its position is not checked.
    if (n == 1) {
      EXPECT_EQ(pos(), glm::vec3(4, 5, 6));
    }
    t.kill();
  }
  tw::PathTween t = make(kEll);
  tw::PathRun r = t.run(0, 2);
  steps(w, 5);
  // Cleared so that the final check sees just what the destroyed object's tween logs.
  cap.clear();
  obj->destroy();
  steps(w, 2);
  EXPECT_FALSE(t.alive());
  EXPECT_TRUE(r.finished());
  EXPECT_TRUE(cap.lines().empty()) << cap.dump();
}

TEST_F(TweenPaths, ARoutineWalksWaypointByWaypointWithoutStopping) {
  // The waypoint follower's loop: run each part and wait for it before the next.
  struct Walker : Component {
    tw::PathTween tween;
    std::vector<std::int64_t> arrivals;
    Routine walk() {
      for (int p = 0; p < 3; ++p) {
        // The routine wakes in the frame after a part ends and starts the next part at once, which
        // still moves the object in that same frame, so no frame is lost between parts.
        co_await done(tween.run(p, p + 1));
        arrivals.push_back(world().time().frameCount);
      }
    }
  };
  const std::vector<glm::vec3> line = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
  auto* walker = obj->addComponent<Walker>();
  walker->tween = make(line);
  walker->startRoutine(walker->walk());
  float slowest = 1e9f, fastest = 0.0f;
  glm::vec3 last = pos();
  for (int i = 0; i < 180; ++i) {
    w.step(kFrame);
    const float moved = glm::distance(pos(), last);
    slowest = std::min(slowest, moved);
    fastest = std::max(fastest, moved);
    last = pos();
  }
  EXPECT_EQ(pos(), line[3]);
  // At speed 10 a frame covers 10/60, about 0.167 units. Keeping the slowest and the fastest frame
  // within 10 percent of that rules out both a halt and a jump at a waypoint.
  EXPECT_GT(slowest, 0.9f * 10.0f / 60.0f) << "no frame stands still between parts";
  EXPECT_LT(fastest, 1.1f * 10.0f / 60.0f);
  steps(w, 1);
  // Each 10-unit part takes 60 frames and is noticed one frame after its end. Arrivals exactly 60
  // apart show that this delay does not add up.
  EXPECT_EQ(walker->arrivals, (std::vector<std::int64_t>{61, 121, 181}));
}

TEST_F(TweenPaths, ANewRunReplacesTheOldOneAndOutOfRangeWaypointsAreClamped) {
  tw::PathTween t = make(kZig);
  tw::PathRun first = t.run(0, 3);
  tw::PathRun second = t.run(0, 1);
  EXPECT_TRUE(first.finished()) << "a replaced run does not keep its waiter waiting";
  EXPECT_FALSE(second.finished());
  // 99 is clamped to the last waypoint, index 4, with a warning that names the number asked for.
  // The remaining way is under 11 units, so 600 frames are ample.
  t.run(2, 99);
  EXPECT_TRUE(cap.contains(log::Level::Warning, "99"));
  steps(w, 600);
  EXPECT_EQ(pos(), kZig[4]);
}
