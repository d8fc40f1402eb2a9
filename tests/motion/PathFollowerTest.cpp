// The waypoint follower on real paths of a test scene, stepped frame by frame: the order and
// places of its waypoint messages in every loop mode, stops, joining the path, speed changes,
// pause, stop, reset and path changes, clips, and paths too short to loop.
#include <algorithm>
#include <numeric>

#include "engine/anim/ClipPlayer.h"
#include "engine/tween/TweenSystem.h"
#include "motion/PathManager.h"
#include "motion/SceneryMotions.h"
#include "motion/TargetAnimate.h"
#include "motion/hoMove.h"
#include "tests/motion/MotionFixture.h"

namespace motion_test {
namespace {

using Loop = hoMove::LoopType;

class FollowerTest : public SceneTest {
 protected:
  void SetUp() override {
    open("paths.json");
    game.step();  // first frames: followers find their clip players
  }

  // The usual subject of these tests. The scene puts it on /Square, which is why tests that set no
  // pathContainer compare it with that path.
  hoMove& walker() { return comp<hoMove>("/Herd/Walker"); }
  MessageLog& heard(const std::string& path = "/Herd/Walker") { return comp<MessageLog>(path); }

  // One "Visit" message per waypoint, carrying its number.
  static void visitEveryWaypoint(hoMove& m, std::size_t count) {
    // Replaces whatever records the follower had. In each record, slot 0 of message, type and num
    // belongs together, so waypoint 2 sends Visit with 2.
    m._messages.clear();
    for (std::size_t i = 0; i < count; ++i) {
      MessageOptions o;
      o.message = {"Visit"};
      o.type = {MessageOptions::ValueType::Numeric};
      o.num = {static_cast<float>(i)};
      m._messages.push_back(o);
    }
  }

  // Read from the waypoint's transform on each call, so no coordinates are copied into the tests.
  glm::vec3 waypoint(const std::string& pathObject, std::size_t i) {
    return comp<PathManager>(pathObject).waypoints[i]->transform().position();
  }

  // Compares with >= because one frame can bring more than one message. It returns false when
  // maxFrames runs out first.
  bool heardVisits(std::size_t n, int maxFrames, const std::string& path = "/Herd/Walker") {
    return game.stepUntil([&] { return heard(path).visits().size() >= n; }, maxFrames);
  }
};

// ---------------------------------------------------------------- the end of the path

struct LoopCase {
  const char* name;
  Loop loop;
  bool closePath;
  // The full list for a path that ends, but just the opening stretch for one that loops on.
  std::vector<int> visits;
};

class LoopModes : public FollowerTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopModes, SendEachWaypointsMessagesWhereItStands) {
  const LoopCase& c = GetParam();
  hoMove& m = walker();
  m.looptype = c.loop;
  m.closePath = c.closePath;
  visitEveryWaypoint(m, 4);
  m.StartMove();
  // Waits for one message more than expected. With Loop::none it should never come, so the wait
  // runs its full 2400 frames and a surplus message would show up in the comparison. The result is
  // left unchecked for that reason.
  heardVisits(c.visits.size() + 1, 60 * 40);

  std::vector<int> got = heard().visits();
  if (c.loop == Loop::none) {
    EXPECT_EQ(got, c.visits);
    expectNear(pos("/Herd/Walker"), waypoint("/Square", 3), 1e-3f, "rests at the last waypoint");
  } else {
    // This must come before the resize, which fills a short list with zeros. A loop heard as 0 1 2
    // 3 0 1 2 3 would gain a ninth entry of 0 and match by accident.
    ASSERT_GE(got.size(), c.visits.size());
    got.resize(c.visits.size());
    EXPECT_EQ(got, c.visits);
  }
  // Each message is sent at the waypoint it belongs to, except a plain loop's first one of a
  // new lap, sent from the last waypoint just before the jump back to the first.
  const auto& entries = heard().entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int w = static_cast<int>(std::get<float>(entries[i].arg));
    // For the plain loop, entry 4 carries waypoint 0 but is heard at waypoint 3. The i > 0 test
    // leaves out the very first message, which is sent at waypoint 0 itself.
    const bool lapJump = c.loop == Loop::loop && !c.closePath && w == 0 && i > 0;
    expectNear(entries[i].where, waypoint("/Square", lapJump ? 3 : static_cast<std::size_t>(w)),
               1e-3f, "message " + std::to_string(i));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LoopModes,
    ::testing::Values(LoopCase{"None", Loop::none, false, {0, 1, 2, 3}},
                      LoopCase{"Loop", Loop::loop, false, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
                      LoopCase{"ClosedLoop", Loop::loop, true, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
                      LoopCase{
                          "PingPong", Loop::pingPong, false, {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FollowerTest, ALegTakesItsLengthOverTheSpeedAndAClosedLoopTravelsHome) {
  hoMove& m = walker();
  m.closePath = true;
  visitEveryWaypoint(m, 4);
  m.StartMove();
  game.step(60);  // half of the 10 m first leg at 5 m/s
  expectNear(pos("/Herd/Walker"), {5, 0, 0}, 1e-3f);
  game.step(60);
  expectNear(pos("/Herd/Walker"), {10, 0, 0}, 1e-3f);
  // Three legs, then the closing one runs from the last waypoint back to the first.
  ASSERT_TRUE(game.stepUntil([&] { return heard().visits().size() == 4; }, 400));
  // One second at 5 m/s is half of the 10 m closing side. The wait above ends on a whole frame,
  // and a frame is worth about 0.083 m, which the 0.1 tolerance covers.
  game.step(60);
  expectNear(pos("/Herd/Walker"), {0, 0, 5}, 0.1f, "half way home along the closing segment");
}

TEST_F(FollowerTest, ARandomTourStartsWhereItStandsAndVisitsEveryWaypointOnce) {
  hoMove& m = comp<hoMove>("/Drifter");
  m.looptype = Loop::random;
  m.speed = 40;
  // A fixed seed makes the order of the tours the same on each run.
  m.rand.seed(7);
  visitEveryWaypoint(m, 5);
  m.StartMove();
  const int tours = 5;
  // Neighbouring tours share one message, so five tours over five waypoints give 5 * 4 + 1 = 21
  // and not 25.
  ASSERT_TRUE(heardVisits(tours * 4 + 1, 60 * 30, "/Drifter"));
  // A tour's last waypoint is heard as the first of the next tour, which starts there.
  const std::vector<int> v = heard("/Drifter").visits();
  EXPECT_EQ(v[0], 0);
  std::vector<std::vector<int>> seen;
  for (int t = 0; t < tours; ++t) {
    // Tour t starts at index t * 4 and takes five entries. Tour 1 covers indices 4 to 8, and index
    // 4 is also the end of tour 0.
    std::vector<int> tour(v.begin() + t * 4, v.begin() + t * 4 + 5);
    std::vector<int> sorted = tour;
    std::sort(sorted.begin(), sorted.end());
    // Sorting removes the order, so the comparison fails if a waypoint is missing or visited twice
    // in a tour.
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4})) << "tour " << t;
    seen.push_back(tour);
  }
  // Counts the tours equal to the second one. A count of five would mean that the order was never
  // shuffled anew.
  EXPECT_NE(std::count(seen.begin(), seen.end(), seen[1]), tours) << "tours differ";
  for (const auto& e : heard("/Drifter").entries)
    expectNear(e.where, waypoint("/Five", static_cast<std::size_t>(std::get<float>(e.arg))), 1e-3f);
}

// ---------------------------------------------------------------- stops and joining

TEST_F(FollowerTest, StandsAtAWaypointForItsStopOnly) {
  hoMove& m = walker();
  m.pathContainer = &comp<PathManager>("/Tri");
  m.looptype = Loop::none;
  // Two stops for three waypoints: StartMove fills the list up with a zero for the last one.
  m.StopAtPoint = {0, 2.5f};
  m.StartMove();
  EXPECT_EQ(m.StopAtPoint, (std::vector<float>{0, 2.5f, 0}));
  game.step(1);
  EXPECT_GT(pos("/Herd/Walker").x, 20.0f) << "no stop at the first waypoint";
  // With the single frame above this makes 60, the one second that the first leg takes.
  game.step(59);
  const glm::vec3 b = waypoint("/Tri", 1);
  expectNear(pos("/Herd/Walker"), b, 1e-3f);
  // The 2.5 s stop is 150 frames. After 148 the walker must still stand, and six more carry it
  // past the end of the stop.
  game.step(148);  // 2.5 s less a frame or two
  expectNear(pos("/Herd/Walker"), b, 1e-3f, "still standing");
  game.step(6);
  EXPECT_GT(pos("/Herd/Walker").z, b.z + 0.1f) << "gone on to the last waypoint";
}

struct JoinCase {
  const char* path;
  // Number of points on the joining leg, counting the place where the object stands, which is its
  // first point.
  std::size_t joinPoints;
};

class Joining : public FollowerTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(Joining, TravelsFromWhereItStandsOntoTheFirstWaypoint) {
  const JoinCase& c = GetParam();
  hoMove& m = walker();
  m.pathContainer = &comp<PathManager>(c.path);
  m.moveToPath = true;
  m.looptype = Loop::none;
  // Taken from the path itself, so the message records fit paths of one, two or six waypoints
  // alike.
  const std::size_t n = comp<PathManager>(c.path).waypoints.size();
  visitEveryWaypoint(m, n);
  const glm::vec3 from = pos("/Herd/Walker");
  m.StartMove();
  EXPECT_EQ(m.plugPath.points.size(), c.joinPoints);
  expectNear(m.plugPath.points.front(), from, 1e-4f);
  game.step(2);
  // The joining leg is not part of the path, so waypoint 0 must stay silent until the object gets
  // there.
  EXPECT_TRUE(heard().entries.empty()) << "no message before it reaches the path";
  ASSERT_TRUE(heardVisits(1, 60 * 20));
  // The flag is spent once the path is reached, so the object does not join a second time.
  EXPECT_FALSE(m.moveToPath);
  expectNear(heard().entries[0].where, waypoint(c.path, 0), 1e-3f);
  ASSERT_TRUE(game.stepUntil([&] { return heard().visits().size() == n; }, 60 * 30));
  expectNear(pos("/Herd/Walker"), waypoint(c.path, n - 1), 1e-3f);
}

// The name generator skips the leading slash with path + 1, because a parameter name in googletest
// may not contain one: "/Two" becomes "Two".
INSTANTIATE_TEST_SUITE_P(Paths, Joining,
                         ::testing::Values(JoinCase{"/Two", 2}, JoinCase{"/Line6", 4},
                                           JoinCase{"/One", 2}),
                         [](const auto& info) { return std::string(info.param.path + 1); });

// ---------------------------------------------------------------- too few waypoints

struct ShortCase {
  const char* name;
  Loop loop;
  // Only the loop modes need a second waypoint, so Loop::none must stay without the warning.
  bool warns;
};

class ShortPaths : public FollowerTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortPaths, OneWaypointIsVisitedOnceAndTheFollowerRests) {
  const ShortCase& c = GetParam();
  hoMove& m = walker();
  m.pathContainer = &comp<PathManager>("/One");
  m.looptype = c.loop;
  m.sizeToAdd = 0.5f;
  // The half-second stop is on the only waypoint, and the 120 frames below run well past it. This
  // shows that the end of the stop does not start another visit.
  m.StopAtPoint = {0.5f};
  visitEveryWaypoint(m, 1);
  m.StartMove();  // would never return if the end came round again within the frame
  game.step(120);
  EXPECT_EQ(heard().visits(), (std::vector<int>{0}));
  // sizeToAdd raises the follower above its path, so the height of 1.5 includes the 0.5 set above.
  expectNear(pos("/Herd/Walker"), {3, 1.5f, 2}, 1e-4f);
  // The follower must leave no path tween running once it rests.
  EXPECT_EQ(game.world().system<engine::tween::TweenSystem>().pathCount(), 0u);
  // The loop mode's name in the warning comes from its codec, so the text follows the mode under
  // test. Comparing with c.warns also checks that None logs nothing of the kind.
  EXPECT_EQ(
      game.log().contains(engine::log::Level::Warning,
                          "Walker: a " + engine::Codec<Loop>::write(c.loop).get<std::string>() +
                              " path needs two waypoints or more; it stops at its only one"),
      c.warns)
      << game.log().dump();
}

INSTANTIATE_TEST_SUITE_P(Modes, ShortPaths,
                         ::testing::Values(ShortCase{"None", Loop::none, false},
                                           ShortCase{"Loop", Loop::loop, true},
                                           ShortCase{"PingPong", Loop::pingPong, true},
                                           ShortCase{"Random", Loop::random, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FollowerTest, WithoutAPathOrWaypointsItSaysSoAndStaysStill) {
  hoMove& m = walker();
  const glm::vec3 at = pos("/Herd/Walker");
  m.pathContainer = nullptr;
  m.StartMove();
  EXPECT_TRUE(game.log().contains(engine::log::Level::Warning,
                                  "Walker has no path! Please set Path Container."));
  // The second case has a path object but no waypoints in it, and it must be caught before a first
  // waypoint is read.
  m.pathContainer = &comp<PathManager>("/Empty");
  m.StartMove();
  EXPECT_TRUE(game.log().contains(engine::log::Level::Warning, "Walker's path has no waypoints"));
  game.step(30);
  expectNear(pos("/Herd/Walker"), at, 0.0f);
}

// ---------------------------------------------------------------- messages

TEST_F(FollowerTest, EachSlotCallsItsMethodWithItsArgument) {
  hoMove& m = walker();
  m.looptype = Loop::none;
  visitEveryWaypoint(m, 4);
  // A reference into the record of waypoint 1. It stays good while _messages keeps its size, which
  // is already the four records that the path needs.
  MessageOptions& o = *m.GetMessageOption(1, 0);
  using VT = MessageOptions::ValueType;
  // Drops the Visit slot made by the helper, so the slots added below count from zero.
  o = {};
  m.AddMessageToOption(o);  // an empty slot: skipped
  for (const char* name : {"Visit", "Say", "Spot", "Flat", "Target", "Ping", "Nobody"}) {
    m.AddMessageToOption(o);
    // AddMessageToOption appends a slot, and back() names the new one. With the empty slot 0,
    // Visit lands in slot 1 and Nobody in slot 7.
    o.message.back() = name;
  }
  // One type for each of the eight slots, by index. A value has to sit at its slot's index in the
  // list for its type, as "hello" does at text[2] for Say.
  o.type = {VT::None,    VT::Numeric, VT::Text, VT::Vector3,
            VT::Vector2, VT::Object,  VT::None, VT::None};
  o.num[1] = 3;
  o.text[2] = "hello";
  o.vect3[3] = {1, 2, 3};
  o.vect2[4] = {4, 5};
  o.obj[5] = &obj("/Square");
  m.StartMove();
  // Seven entries are the Visit from waypoint 0 and the six slots of waypoint 1 that have a
  // receiver. The checks below therefore start at index 1.
  ASSERT_TRUE(game.stepUntil([&] { return heard().entries.size() >= 7; }, 200));

  const auto& e = heard().entries;
  std::vector<std::string> names;
  for (std::size_t i = 1; i < e.size() && i < 7; ++i) names.push_back(e[i].method);
  EXPECT_EQ(names, (std::vector<std::string>{"Visit", "Say", "Spot", "Flat", "Target", "Ping"}));
  EXPECT_EQ(std::get<float>(e[1].arg), 3.0f);
  EXPECT_EQ(std::get<std::string>(e[2].arg), "hello");
  EXPECT_EQ(std::get<glm::vec3>(e[3].arg), glm::vec3(1, 2, 3));
  EXPECT_EQ(std::get<glm::vec2>(e[4].arg), glm::vec2(4, 5));
  EXPECT_EQ(std::get<engine::SceneObject*>(e[5].arg), &obj("/Square"));
  // MessageLog has no method called Nobody; such a message is dropped without a warning.
  EXPECT_FALSE(game.log().contains(engine::log::Level::Warning, "Nobody"));
}

TEST_F(FollowerTest, RecordsOutOfStepWithTheWaypointsSendNothing) {
  hoMove& m = walker();
  visitEveryWaypoint(m, 2);  // brought up to four records when the move starts
  m.StartMove();
  EXPECT_EQ(m._messages.size(), 4u);
  // Waypoint 0's message goes out within StartMove itself, before any frame is stepped.
  EXPECT_EQ(heard().visits(), (std::vector<int>{0}));
  // Records for waypoints 1 and 2 are still there, but the count no longer fits the path, and that
  // silences them too.
  m._messages.pop_back();
  game.step(300);
  EXPECT_EQ(heard().visits(), (std::vector<int>{0})) << "three records for four waypoints";
}

// ---------------------------------------------------------------- speed, pause, stop

struct SpeedCase {
  const char* name;
  hoMove::TimeValue timing;
  // The scale is to / from when the value is a speed, 10 / 5 = 2, and from / to when it is a time,
  // 5 / 10 = 0.5, because a longer time means a slower tween.
  float from, to, scale;
};

class SpeedChanges : public FollowerTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedChanges, ScaleTheRunningTweenAgainstTheStartingSpeed) {
  const SpeedCase& c = GetParam();
  hoMove& m = walker();
  m.timeValue = c.timing;
  m.speed = c.from;
  m.ChangeSpeedA(c.from);  // before any tween: only the value changes
  EXPECT_FALSE(m.tween.alive());
  m.StartMove();
  game.step(10);
  const glm::vec3 before = pos("/Herd/Walker");
  m.ChangeSpeedA(c.to);
  EXPECT_FLOAT_EQ(m.speed, c.to);
  EXPECT_FLOAT_EQ(m.tween.timeScale(), c.scale);
  game.step(10);
  // A scale of zero must hold the object exactly, hence the zero tolerance.
  if (c.scale == 0.0f) expectNear(pos("/Herd/Walker"), before, 0.0f, "halted");
}

INSTANTIATE_TEST_SUITE_P(Modes, SpeedChanges,
                         ::testing::Values(SpeedCase{"Faster", hoMove::TimeValue::speed, 5, 10, 2},
                                           SpeedCase{"LongerTime", hoMove::TimeValue::time, 5, 10,
                                                     0.5f},
                                           SpeedCase{"Halt", hoMove::TimeValue::speed, 5, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FollowerTest, ASpeedChangeOutlivesThePingPongTurn) {
  hoMove& m = comp<hoMove>("/Herd/Sibling");  // 4 m each way at 5 m/s: 48 frames a leg
  m.StartMove();
  m.ChangeSpeedA(10);
  // repeat turns true when the follower starts on its way back.
  ASSERT_TRUE(game.stepUntil([&] { return m.repeat; }, 60));
  // At 10 m/s the 4 m leg takes 24 frames, so about half of it is done. Had the turn dropped the
  // new speed, the object would have covered less than 1 m and stood near x = 3.
  game.step(11);
  EXPECT_NEAR(pos("/Herd/Sibling").x, 2.0f, 0.2f) << "half way back at twice the speed";
}

TEST_F(FollowerTest, PauseHoldsTheLegAndCutsAStopShort) {
  hoMove& m = walker();
  m.walkAnim = "walk";
  m.idleAnim = "idle";
  // The second entry gives a five-second stop at waypoint 1, long enough to be paused part-way.
  m.StopAtPoint = {0, 5};
  m.StartMove();
  game.step(30);
  m.Pause();
  const glm::vec3 held = pos("/Herd/Walker");
  game.step(60);
  expectNear(pos("/Herd/Walker"), held, 0.0f);
  EXPECT_TRUE(m.anim->isPlaying("idle"));
  m.Resume();
  EXPECT_TRUE(m.anim->isPlaying("walk"));
  ASSERT_TRUE(game.stepUntil([&] { return m.currentPoint == 1; }, 200));
  game.step(30);  // standing at waypoint 1 for its 5 s stop
  m.Pause();
  game.step(60);
  expectNear(pos("/Herd/Walker"), {10, 0, 0}, 1e-3f, "the next leg waits for Resume");
  m.Resume();
  // About 1.5 s of the five have gone by, so an honoured stop would still hold the walker. Two
  // frames at 5 m/s give about 0.17 m, well over the limit below.
  game.step(2);
  EXPECT_GT(pos("/Herd/Walker").z, 0.05f) << "the rest of the stop is dropped";
}

TEST_F(FollowerTest, StopResetAndANewPath) {
  hoMove& m = walker();
  m.walkAnim = "walk";
  m.idleAnim = "idle";
  visitEveryWaypoint(m, 4);
  m.StartMove();
  game.step(30);
  m.Stop();
  const glm::vec3 stopped = pos("/Herd/Walker");
  game.step(120);
  expectNear(pos("/Herd/Walker"), stopped, 0.0f);
  EXPECT_TRUE(m.anim->isPlaying("idle"));
  // Unlike Pause, Stop ends the tween, so there is nothing left to resume.
  EXPECT_FALSE(m.tween.alive());
  // Puts the follower back at the first waypoint of its path and sets currentPoint to 0.
  m.Reset();
  expectNear(pos("/Herd/Walker"), {0, 0, 0}, 0.0f);
  EXPECT_EQ(m.currentPoint, 0);

  heard().entries.clear();
  // With the records gone too, the run on the new path has nothing to send, which the last check
  // relies on.
  m._messages.clear();
  // SetPath places the follower on the new path's first waypoint and sets it going, so no
  // StartMove follows.
  m.SetPath(&comp<PathManager>("/Tri"));
  expectNear(pos("/Herd/Walker"), waypoint("/Tri", 0), 1e-4f);
  game.step(60);
  expectNear(pos("/Herd/Walker"), waypoint("/Tri", 1), 1e-3f);
  EXPECT_TRUE(heard().entries.empty());
}

TEST_F(FollowerTest, StartedAgainPartWayItGoesOnFromItsWaypoint) {
  hoMove& m = walker();
  visitEveryWaypoint(m, 4);
  m.StartMove();
  ASSERT_TRUE(heardVisits(3, 400));  // at waypoint 2, leaving it
  m.Stop();
  m.StartMove();
  ASSERT_TRUE(heardVisits(6, 60 * 10));
  const std::vector<int> v = heard().visits();
  // Waypoint 2 appears twice because the second start begins at the current waypoint and sends its
  // message again.
  EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + 6), (std::vector<int>{0, 1, 2, 2, 3, 0}));
  // Stops before the sixth message. That one is waypoint 0 of the next lap, which a plain loop
  // sends from the last waypoint.
  for (std::size_t i = 0; i < 5; ++i)
    expectNear(heard().entries[i].where, waypoint("/Square", static_cast<std::size_t>(v[i])), 1e-3f,
               "message " + std::to_string(i));
}

TEST_F(FollowerTest, TheEndOfAnEnginePathStopsEveryFollowerBesideIt) {
  for (bool isEngine : {false, true}) {
    SCOPED_TRACE(isEngine ? "Isengine" : "plain");
    hoMove& sib = comp<hoMove>("/Herd/Sibling");
    sib.StartMove();
    hoMove& m = walker();
    m.pathContainer = &comp<PathManager>("/Tri");
    // In the second round the walker rests at the end of /Tri, so it is put back to the start
    // before moving again.
    m.Reset();
    m.looptype = Loop::none;
    m.Isengine = isEngine;
    m.StartMove();
    game.step(200);  // the walker's two 1 s legs are long over
    const glm::vec3 at = pos("/Herd/Sibling");
    game.step(10);
    // Equal places after ten more frames mean that the sibling was stopped. With the flag off it
    // must still be going back and forth.
    EXPECT_EQ(pos("/Herd/Sibling") == at, isEngine);
    // Ends the sibling's move in the plain round, so the next use starts from a stopped follower.
    sib.Stop();
  }
}

// ---------------------------------------------------------------- facing, local, clips

TEST_F(FollowerTest, FacesAlongThePathTurningOnlyAboutY) {
  hoMove& m = walker();
  m.orientToPath = true;
  // Locks X and Z, which leaves turning about Y.
  m.lockAxis.bits = engine::tween::X | engine::tween::Z;
  m.sizeToAdd = 1;
  m.StartMove();
  game.step(30);
  expectNear(obj("/Herd/Walker").transform().forward(), {1, 0, 0}, 1e-3f);
  ASSERT_TRUE(game.stepUntil([&] { return m.currentPoint == 1; }, 200));
  game.step(30);
  // The second side of the square runs along +z, so the walker must have turned from +x.
  expectNear(obj("/Herd/Walker").transform().forward(), {0, 0, 1}, 1e-3f);
  EXPECT_NEAR(pos("/Herd/Walker").y, 1.0f, 1e-4f);
}

TEST_F(FollowerTest, ALocalFollowerRidesAlongWithItsParent) {
  hoMove& m = comp<hoMove>("/Carrier/Rider");
  // Sets the parent moving while the rider follows its path.
  comp<Translation>("/Carrier").val = 0.05f;
  visitEveryWaypoint(m, 3);
  m.looptype = Loop::none;
  m.StartMove();
  ASSERT_TRUE(heardVisits(3, 300, "/Carrier/Rider"));
  const glm::vec3 carrierStart(100, 0, 0);
  const auto& e = heard("/Carrier/Rider").entries;
  // Taking off how far the parent has moved since its start gives the rider's place as if the
  // parent had stood still, and that must be the waypoint.
  for (std::size_t i = 0; i < 3; ++i)
    expectNear(e[i].where - (e[i].parentWhere - carrierStart), waypoint("/Tri", i), 1e-2f,
               "waypoint " + std::to_string(i));
  EXPECT_GT(e[2].parentWhere.x, carrierStart.x + 5.0f) << "the carrier did move";
}

TEST_F(FollowerTest, WalksWhileMovingAndIdlesAtStops) {
  hoMove& m = walker();
  m.walkAnim = "walk";
  m.idleAnim = "idle";
  m.crossfade = true;
  m.StopAtPoint = {0, 2};
  m.StartMove();
  game.step(30);
  EXPECT_NEAR(m.anim->weight("walk"), 1.0f, 1e-3f);
  ASSERT_TRUE(game.stepUntil([&] { return m.currentPoint == 1; }, 200));
  // Six frames are 0.1 s, half of the fade, so idle should weigh about 0.5 and the limits leave
  // room for a frame or two.
  game.step(6);  // part-way into the 0.2 s fade
  EXPECT_GT(m.anim->weight("idle"), 0.1f);
  EXPECT_LT(m.anim->weight("idle"), 0.9f);
  game.step(30);
  EXPECT_NEAR(m.anim->weight("idle"), 1.0f, 1e-3f);
}

TEST_F(FollowerTest, AFollowerWhoseTweensAreStoppedElsewhereEndsItsMove) {
  // A balloon on a path is hit: its float-away stops every tween on it, the path's included.
  hoMove& m = comp<hoMove>("/Drifter");
  visitEveryWaypoint(m, 5);
  m.StartMove();
  game.step(30);
  // Stops the path tween from outside the follower, which gets no Stop call of its own.
  comp<TargetAnimate>("/Drifter").moveBaloonToTop();
  // Counted after the hit, so a message that arrives later shows a follower still working along
  // its path.
  const std::size_t heardSoFar = heard("/Drifter").entries.size();
  game.step(30);
  EXPECT_EQ(heard("/Drifter").entries.size(), heardSoFar);
  EXPECT_NEAR(pos("/Drifter").y, 75.0f, 3.0f) << "half way up to 150 in its 1 s";
  // Brings the total to 61 frames, one past the end of the rise. The object is removed then, so
  // references to its components must not be used after this.
  game.step(31);
  EXPECT_EQ(game.find("/Drifter"), nullptr);
}

}  // namespace
}  // namespace motion_test
