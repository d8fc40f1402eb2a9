// Tweens on a real world stepped at 60 frames per second: forms, timing, loops, callbacks,
// control, time scale and destroyed objects.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "tests/harness/Frame.h"

using namespace engine;
namespace tw = engine::tween;

namespace {
using testing_support::kFrame;
using testing_support::steps;

// Hears tween callbacks by name, as a page component would.
class Receiver : public Component {
 public:
  // What onUpdate passed to FadeAlp, in order of arrival.
  std::vector<float> values;
  // The names of both callbacks in the order they were called, so a test can count them and see
  // which came last.
  std::vector<std::string> calls;
  // Runs inside Done, so a test can start tweens while the system is still working through its
  // pass.
  std::function<void()> onDone;
  static void describe(ClassBuilder& c) {
    // Tweens call back by name, so a method has to be registered here to be found; a name with no
    // match is passed over without a warning.
    c.method("FadeAlp", &Receiver::FadeAlp);
    c.method("Done", &Receiver::Done);
  }
  void FadeAlp(float v) {
    values.push_back(v);
    calls.push_back("FadeAlp");
  }
  void Done() {
    calls.push_back("Done");
    if (onDone) onDone();
  }
};

// Every test starts with obj at (1, 2, 3) without a parent, so local and world positions agree,
// and a move of x to 2 covers exactly one unit.
struct TweenFixture : ::testing::Test {
  World w;
  SceneObject* obj = nullptr;
  Receiver* rx = nullptr;
  log::Capture cap;
  void SetUp() override {
    log::setConsole(log::Console::Off);
    obj = w.createObject("Obj");
    obj->transform().setLocalPosition({1, 2, 3});
    rx = obj->addComponent<Receiver>();
  }
  tw::TweenSystem& pool() { return w.system<tw::TweenSystem>(); }
};

// Compares each axis by itself to within 0.001, so a failure shows which axis is off.
void expectVec(const glm::vec3& got, const glm::vec3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}
}  // namespace

using Tweens = TweenFixture;

// Each form is read at once, after 15 frames and after 30. A "to" tween leaves the object where it
// is at first; a "from" tween puts it at the given value inside the call and brings it back to
// where it was, so local y from 1000 to 2 passes 501.
TEST_F(Tweens, ToAndFromFormsOfEveryProperty) {
  struct Case {
    const char* name;
    std::function<tw::Tween(SceneObject&)> make;
    // Null for the value tween, which moves no object and is read through its handle.
    std::function<glm::vec3(SceneObject&)> probe;
    glm::vec3 now, mid, end;
  };
  auto local = [](SceneObject& o) { return o.transform().localPosition(); };
  auto world = [](SceneObject& o) { return o.transform().position(); };
  auto scl = [](SceneObject& o) { return o.transform().localScale(); };
  auto euler = [](SceneObject& o) { return o.transform().localEulerAngles(); };
  // The object starts at local (1, 2, 3) under a parent at (10, 0, 0), scale (2, 2, 3).
  const Case cases[] = {
      {"local y to",
       [](SceneObject& o) { return tw::moveLocalY(o, 5, 0.5f); },
       local,
       {1, 2, 3},
       {1, 3.5f, 3},
       {1, 5, 3}},
      {"local y from",
       [](SceneObject& o) { return tw::moveLocalY(o, 1000, 0.5f).from(); },
       local,
       {1, 1000, 3},
       {1, 501, 3},
       {1, 2, 3}},
      {"local to",
       [](SceneObject& o) {
         return tw::moveLocal(o, {3, 4, 5}, 0.5f);
       },
       local,
       {1, 2, 3},
       {2, 3, 4},
       {3, 4, 5}},
      {"world to",
       [](SceneObject& o) {
         // The parent stands at x 10, so local x 1 is world x 11, and the way to 21 passes 16.
         // Taking the target as local would end at world 31.
         return tw::move(o, {21, 2, 3}, 0.5f);
       },
       world,
       {11, 2, 3},
       {16, 2, 3},
       {21, 2, 3}},
      {"world x from",
       [](SceneObject& o) { return tw::moveX(o, -89, 0.5f).from(); },
       world,
       {-89, 2, 3},
       {-39, 2, 3},
       {11, 2, 3}},
      {"world y to",
       [](SceneObject& o) { return tw::moveY(o, 0, 0.5f); },
       world,
       {11, 2, 3},
       {11, 1, 3},
       {11, 0, 3}},
      {"scale to",
       [](SceneObject& o) {
         return tw::scale(o, {4, 4, 5}, 0.5f);
       },
       scl,
       {2, 2, 3},
       {3, 3, 4},
       {4, 4, 5}},
      {"scale xy from, z untouched",
       [](SceneObject& o) {
         // z is expected to stay 3 all the way, so scaling x and y must not write a stale or zero
         // z.
         return tw::scaleXY(o, {0, 0}, 0.5f).from();
       },
       scl,
       {0, 0, 3},
       {1, 1, 3},
       {2, 2, 3}},
      {"rotate y to",
       [](SceneObject& o) { return tw::rotateLocalY(o, 90, 0.5f); },
       euler,
       {0, 0, 0},
       {0, 45, 0},
       {0, 90, 0}},
      {"rotate z from",
       [](SceneObject& o) { return tw::rotateLocalZ(o, 60, 0.5f).from(); },
       euler,
       {0, 0, 60},
       {0, 0, 30},
       {0, 0, 0}},
      {"value",
       [](SceneObject& o) { return tw::value(o, 0, 0.8f, 0.5f); },
       nullptr,
       {0, 0, 0},
       {0.4f, 0, 0},
       {0.8f, 0, 0}},
  };
  for (const Case& c : cases) {
    // A world for each case keeps the properties changed by one form out of the next.
    World world2;
    SceneObject* parent = world2.createObject("Parent");
    parent->transform().setLocalPosition({10, 0, 0});
    SceneObject* o = world2.createObject("O", parent);
    o->transform().setLocalPosition({1, 2, 3});
    o->transform().setLocalScale({2, 2, 3});
    // With a linear curve, half the time is half the way, which the mid values rely on.
    tw::Tween t = c.make(*o).ease("linear");
    auto read = [&] { return c.probe ? c.probe(*o) : glm::vec3(t.value(), 0, 0); };
    expectVec(read(), c.now, std::string(c.name) + ": at once");
    steps(world2, 15);
    expectVec(read(), c.mid, std::string(c.name) + ": halfway");
    EXPECT_FALSE(t.finished()) << c.name;
    steps(world2, 15);
    EXPECT_TRUE(t.finished()) << c.name << " ends after exactly 0.5 s";
    // The value tween is left out here, since its handle now refers to a tween that has ended.
    if (c.probe) expectVec(read(), c.end, std::string(c.name) + ": end");
  }
}

TEST_F(Tweens, DelayHoldsAToTweenAndAFromTweenHoldsItsStartValue) {
  tw::Tween to = tw::moveLocalX(*obj, 2, 0.5f).delay(0.5f).ease("linear");
  SceneObject* other = w.createObject("Other");
  tw::Tween from = tw::moveLocalY(*other, 1000, 0.5f).from().delay(0.5f).ease("linear");
  steps(w, 20);
  EXPECT_FLOAT_EQ(obj->transform().localPosition().x, 1);
  EXPECT_FLOAT_EQ(other->transform().localPosition().y, 1000) << "hidden during its delay";
  // A "to" tween starts from wherever the object is when its delay ends.
  obj->transform().setLocalPosition({0, 2, 3});
  // 45 frames in all: 30 of delay and 15 of movement, so both are halfway. x goes from the new 0
  // to 2 and reads 1; starting from the 1 it had when the tween was made would read 1.5.
  steps(w, 25);
  EXPECT_NEAR(obj->transform().localPosition().x, 1.0f, 1e-4f);
  EXPECT_NEAR(other->transform().localPosition().y, 500.0f, 1e-2f);
  steps(w, 15);
  EXPECT_TRUE(to.finished());
  EXPECT_TRUE(from.finished());
  EXPECT_FLOAT_EQ(obj->transform().localPosition().x, 2);
  EXPECT_FLOAT_EQ(other->transform().localPosition().y, 0);
}

TEST_F(Tweens, PingPongGoesThereAndBackForever) {
  tw::Tween t = tw::moveLocalX(*obj, 2, 0.5f).pingPong().ease("linear");
  // Samples a quarter of a second apart. One leg takes 30 frames, so x turns at 2.0 and again at
  // 1.0.
  const float expected[] = {1.5f, 2.0f, 1.5f, 1.0f, 1.5f, 2.0f};
  for (float x : expected) {
    steps(w, 15);
    EXPECT_NEAR(obj->transform().localPosition().x, x, 1e-3f);
  }
  steps(w, 600);
  EXPECT_FALSE(t.finished());
  t.stop();
  EXPECT_TRUE(t.finished());
  // A tween that repeats without end leaves the pool by being stopped.
  EXPECT_EQ(pool().tweenCount(), 0u);
}

TEST_F(Tweens, UpdateAndCompleteCallbacksByName) {
  tw::Tween t =
      tw::value(*obj, 0, 0.8f, 0.5f).ease("linear").onUpdate("FadeAlp").onComplete("Done");
  // The tween ends after 30 frames; the 10 extra steps would show an update or a second Done sent
  // after its end.
  steps(w, 40);
  ASSERT_EQ(rx->values.size(), 30u) << "one update per frame it moved";
  for (std::size_t i = 1; i < rx->values.size(); ++i) EXPECT_GT(rx->values[i], rx->values[i - 1]);
  EXPECT_FLOAT_EQ(rx->values.back(), 0.8f);
  EXPECT_EQ(rx->calls.back(), "Done");
  EXPECT_EQ(std::count(rx->calls.begin(), rx->calls.end(), "Done"), 1);

  // A single-axis tween sends the axis value; a name nobody has is not an error.
  rx->values.clear();
  tw::moveLocalY(*obj, 4, 0.1f).ease("linear").onUpdate("FadeAlp").onComplete("NoOneHasThis");
  steps(w, 6);
  ASSERT_FALSE(rx->values.empty());
  // y went from 2 to 4 in 6 frames, and the last update carries the final value itself, not one
  // just short of it.
  EXPECT_FLOAT_EQ(rx->values.back(), 4.0f);
  EXPECT_TRUE(cap.lines().empty()) << cap.dump();
}

TEST_F(Tweens, ACompletionCallbackMayStartManyTweensWhileThePoolRuns) {
  SceneObject* many = w.createObject("Many");
  // The 500 tweens are added while the pool is being walked, so growth in the middle of a pass
  // must not upset the tweens still to be handled.
  rx->onDone = [&] {
    for (int i = 0; i < 500; ++i) tw::moveLocalX(*many, 1, 0.1f);
  };
  for (int i = 0; i < 50; ++i) tw::value(*obj, 0, 1, 0.05f).onComplete(i == 0 ? "Done" : "");
  // 0.05 s is 3 frames, after which all 50 have ended. Just the first calls Done, so exactly 500
  // remain.
  steps(w, 3);
  EXPECT_EQ(pool().tweenCount(), 500u);
  steps(w, 6);
  EXPECT_FLOAT_EQ(many->transform().localPosition().x, 1.0f);
  EXPECT_EQ(pool().tweenCount(), 0u);
}

TEST_F(Tweens, StopPauseAndResumeOneTweenOrAllOfAnObject) {
  tw::Tween a = tw::moveLocalX(*obj, 2, 1.0f).ease("linear").onComplete("Done");
  tw::Tween b = tw::value(*obj, 0, 1, 2.0f).ease("linear");
  SceneObject* other = w.createObject("Other");
  tw::Tween c = tw::moveLocalX(*other, 1, 2.0f).ease("linear");

  steps(w, 15);
  a.pause();
  EXPECT_TRUE(a.paused());
  // x gains 0.25 in the first 15 frames and nothing while paused, so 1.25 here and, after 15 more
  // frames, 1.5.
  steps(w, 15);
  EXPECT_NEAR(obj->transform().localPosition().x, 1.25f, 1e-4f);
  a.resume();
  steps(w, 15);
  EXPECT_NEAR(obj->transform().localPosition().x, 1.5f, 1e-4f);

  tw::pauseAll(*obj);
  steps(w, 15);
  EXPECT_NEAR(obj->transform().localPosition().x, 1.5f, 1e-4f);
  // b was not paused with a and has run 45 of its 120 frames, 0.375; the 15 frames under pauseAll
  // add nothing.
  EXPECT_NEAR(b.value(), 0.375f, 1e-4f);
  EXPECT_NEAR(other->transform().localPosition().x, 0.5f, 1e-4f) << "others keep running";
  tw::resumeAll(*obj);
  steps(w, 6);
  EXPECT_NEAR(b.value(), 0.425f, 1e-4f);

  tw::stopAll(*obj);
  EXPECT_TRUE(a.finished());
  EXPECT_TRUE(b.finished());
  EXPECT_FALSE(c.finished());
  const float x = obj->transform().localPosition().x;
  // c has had 66 of its 120 frames, so these 60 finish it, while a and b stay where they were
  // stopped.
  steps(w, 60);
  EXPECT_FLOAT_EQ(obj->transform().localPosition().x, x) << "a stopped tween stays where it was";
  EXPECT_TRUE(rx->calls.empty()) << "stopping is not completing";
  EXPECT_TRUE(c.finished());
  a.resume();  // a handle of an ended tween ignores calls
  a.stop();
}

TEST_F(Tweens, RunOnScaledTime) {
  tw::Tween t = tw::moveLocalX(*obj, 2, 0.5f).ease("linear");
  w.setTimeScale(0);
  steps(w, 120);
  EXPECT_FLOAT_EQ(obj->transform().localPosition().x, 1.0f) << "time scale 0 halts tweens";
  w.setTimeScale(0.5f);
  steps(w, 30);
  EXPECT_NEAR(obj->transform().localPosition().x, 1.5f, 1e-4f);
  w.setTimeScale(2.0f);
  // Half the tween, 0.25 s, is left. At double speed each frame takes 1/30 s, so it needs 7.5
  // frames: unfinished after 7, done at the 8th.
  steps(w, 7);
  EXPECT_FALSE(t.finished());
  steps(w, 1);
  EXPECT_TRUE(t.finished());
}

TEST_F(Tweens, ATweenOfADestroyedObjectEndsSilently) {
  tw::Tween t = tw::value(*obj, 0, 1, 1.0f).onUpdate("FadeAlp").onComplete("Done");
  tw::Tween p = tw::punchRotation(*obj, {3, 0, 0}, 1.0f);
  steps(w, 5);
  rx->calls.clear();
  // A Ref turns false once its component is destroyed, so the test can ask after the receiver
  // without touching rx.
  Ref<Receiver> alive(rx);
  obj->destroy();
  // Longer than the second both tweens had, so any complaint about the lost object would have
  // reached cap by now.
  steps(w, 120);
  EXPECT_FALSE(alive);
  EXPECT_TRUE(t.finished());
  EXPECT_TRUE(p.finished());
  EXPECT_EQ(pool().tweenCount(), 0u);
  EXPECT_TRUE(cap.lines().empty()) << cap.dump();
}

TEST_F(Tweens, ARoutineCanWaitForATween) {
  struct Waiter : Component {
    std::vector<std::int64_t> frames;
    Routine run(tw::Tween t) {
      co_await done(t);
      frames.push_back(world().time().frameCount);
    }
  };
  auto* waiter = obj->addComponent<Waiter>();
  // The routine starts before the first step. The tween ends in frame 30, and the wait is checked
  // again in frame 31.
  waiter->startRoutine(waiter->run(tw::moveLocalX(*obj, 2, 0.5f)));
  steps(w, 30);
  EXPECT_TRUE(waiter->frames.empty());
  steps(w, 1);
  EXPECT_EQ(waiter->frames, std::vector<std::int64_t>{31}) << "seen the frame after it ends";
}

TEST_F(Tweens, AChainOfTweensAndDelayedCallsOfEqualLengthRunsWithoutAJump) {
  // The arrow-counter pulse: grow for 0.5 s, call the shrink after 0.5 s, and back again.
  struct Pulse : Component {
    static void describe(ClassBuilder& c) {
      c.method("grow", &Pulse::grow);
      c.method("shrink", &Pulse::shrink);
    }
    void start() override { grow(); }
    // The scale tween and the invoke both last 30 frames and come due in the same frame. If the
    // shrink began before the growth had reached its end value, the scale would jump at each turn.
    void grow() {
      tw::scaleXY(object(), {1.1f, 1.1f}, 0.5f).ease("linear");
      invoke("shrink", 0.5f);
    }
    void shrink() {
      tw::scaleXY(object(), {1.0f, 1.0f}, 0.5f).ease("linear");
      invoke("grow", 0.5f);
    }
  };
  obj->addComponent<Pulse>();
  float last = 1.0f, top = 1.0f, biggestStep = 0.0f;
  // 240 frames are eight half-swings of 30, so the scale is back at 1.0 at the end.
  for (int i = 0; i < 240; ++i) {
    w.step(kFrame);
    const float s = obj->transform().localScale().x;
    biggestStep = std::max(biggestStep, std::abs(s - last));
    top = std::max(top, s);
    last = s;
  }
  EXPECT_NEAR(top, 1.1f, 1e-4f);
  // A swing covers 0.1 in 30 frames, about 0.0033 a frame; a larger step means a jump where two
  // tweens meet.
  EXPECT_LE(biggestStep, 0.1f / 30.0f + 1e-5f);
  EXPECT_NEAR(last, 1.0f, 1e-4f) << "four whole swings in four seconds";
}

TEST_F(Tweens, RotationTweensTakeTheShortWayAndChainPastNinetyDegrees) {
  // From 350 to 10 the short way is 20 degrees up through 360, so halfway is 0. Going down by 340
  // would pass 180.
  obj->transform().setLocalEulerAngles({0, 350, 0});
  tw::rotateLocalY(*obj, 10, 0.5f).ease("linear");
  steps(w, 15);
  // remainder brings 359.999 and 0.001 alike close to 0, as either may be read for the same
  // heading.
  EXPECT_NEAR(std::abs(std::remainder(obj->transform().localEulerAngles().y, 360.0f)), 0.0f, 1e-3f)
      << "350 to 10 passes 0, not 180";
  steps(w, 15);

  // A rocking ship: x between -95 and -85, where another reading of the same rotation exists.
  SceneObject* ship = w.createObject("Ship");
  // Compares rotations, not angles: a pitch of -95 is the same turn as -85 with yaw and roll at
  // 180, so angles read back may look wrong when the pose is right. The absolute dot product is
  // used because q and -q are one rotation.
  const auto expectPitch = [&](float deg, const char* when) {
    const glm::quat want = quatFromEuler({deg, 0, 0});
    EXPECT_NEAR(std::abs(glm::dot(ship->transform().localRotation(), want)), 1.0f, 1e-6f) << when;
  };
  tw::rotateLocalX(*ship, -95, 0.5f).ease("linear");
  steps(w, 30);
  expectPitch(-95, "first leg");
  // This leg has to continue from -95. Starting from the other reading, with yaw and roll at 180,
  // would swing the ship right round instead of by 10 degrees.
  tw::rotateLocalX(*ship, -85, 0.5f).ease("linear");
  steps(w, 15);
  expectPitch(-90, "halfway back");
  steps(w, 15);
  expectPitch(-85, "second leg");
  tw::rotateLocalX(*ship, -95, 0.5f).ease("linear");
  steps(w, 30);
  expectPitch(-95, "third leg");
}

TEST_F(Tweens, PunchShakesAboutItsAxisAndSettlesWhereItStarted) {
  obj->transform().setLocalEulerAngles({0, 30, 0});
  const glm::quat base = obj->transform().localRotation();
  tw::Tween t = tw::punchRotation(*obj, {3, 0, 0}, 0.6f).ease("linear");
  float widest = 0.0f;
  // 0.6 s is 36 frames; the limit of 40 keeps a punch that does not end from looping on.
  for (int i = 0; i < 40 && !t.finished(); ++i) {
    w.step(kFrame);
    // The rotation since the start, in the object's own axes. The 30 degrees of yaw drop out, so y
    // and z of the quaternion stay near 0 when the shake is about x alone.
    const glm::quat rel = glm::inverse(base) * obj->transform().localRotation();
    const float angle = glm::degrees(glm::angle(rel));
    widest = std::max(widest, angle);
    EXPECT_NEAR(rel.y, 0.0f, 1e-6f) << "about x only";
    EXPECT_NEAR(rel.z, 0.0f, 1e-6f) << "about x only";
  }
  EXPECT_TRUE(t.finished());
  // The widest swing must pass half of the 3 degrees asked for and may not exceed them, which
  // proves both that it shook and that it kept to its strength.
  EXPECT_GT(widest, 1.5f);
  EXPECT_LE(widest, 3.0f + 1e-3f);
  EXPECT_NEAR(std::abs(glm::dot(obj->transform().localRotation(), base)), 1.0f, 1e-6f);
}

TEST_F(Tweens, ValueTweenWithoutAnObjectAndBadInput) {
  // Given the world instead of an object, the tween still runs: 30 of 60 frames from 10 to 20 read
  // 15.
  tw::Tween t = tw::value(w, 10, 20, 1.0f).ease("linear");
  steps(w, 30);
  EXPECT_NEAR(t.value(), 15.0f, 1e-3f);

  // A null object gives a handle that is already finished, so code waiting for it goes straight
  // on.
  tw::Tween none = tw::moveLocalY(static_cast<SceneObject*>(nullptr), 1, 1);
  EXPECT_TRUE(none.finished());
  EXPECT_TRUE(cap.contains(log::Level::Warning, "no object"));

  cap.clear();
  // The duration and the delay are each reported as negative, hence the count of 2, and the
  // unknown curve gets its own warning. The tween still runs and reaches 5 in a single step.
  tw::Tween neg = tw::moveLocalX(*obj, 5, -1.0f).delay(-2).ease("no-such-curve");
  EXPECT_EQ(cap.count("negative"), 2);
  EXPECT_TRUE(cap.contains(log::Level::Warning, "no-such-curve"));
  steps(w, 1);
  EXPECT_TRUE(neg.finished());
  EXPECT_FLOAT_EQ(obj->transform().localPosition().x, 5.0f);
}

// A tween made by a callback of the pass waits for the next frame, also when it takes a slot
// the running pass has still to reach; then it runs like any other.
TEST_F(Tweens, ATweenMadeByACallbackFirstMovesInTheNextFrame) {
  // One frame long, so it ends in the first step and calls Done in the middle of that pass.
  tw::Tween first = tw::value(*obj, 0, 1, kFrame).onComplete("Done");
  tw::Tween spare = tw::value(*obj, 0, 1, 10.0f);
  spare.stop();  // frees the slot after first's, which the callback's tween takes
  tw::Tween filler, made;
  rx->onDone = [&] {
    filler = tw::value(w, 0, 1, 1.0f);  // takes first's own slot, which the pass has passed
    // From 1 to 11 in 10 frames is one unit a frame, so any move in the frame it was made would
    // show as x = 2.
    made = tw::moveLocalX(*obj, 11, 10 * kFrame).ease("linear");
  };
  steps(w, 1);
  ASSERT_TRUE(first.finished());
  ASSERT_FALSE(made.finished());
  EXPECT_FLOAT_EQ(obj->transform().localPosition().x, 1.0f) << "not moved in the frame it was made";
  steps(w, 1);
  EXPECT_NEAR(obj->transform().localPosition().x, 2.0f, 1e-4f);
  // Nine more steps complete the ten frames counted from the first move, so the frame in which it
  // was made did not use up any of its time.
  steps(w, 9);
  EXPECT_TRUE(made.finished());
  EXPECT_FLOAT_EQ(obj->transform().localPosition().x, 11.0f);
}
