// Calls by name, delayed and repeating calls, routines, and what time scale 0 freezes.
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "tests/core/Recorder.h"
#include "tests/harness/Frame.h"

using namespace engine;

namespace {
using testing_support::kFrame;
using testing_support::steps;

// Steps a small World frame by frame and checks when delayed calls and routines run, and what
// stops them. Each test starts from a fresh world with one object and a Recorder that counts pings
// and keeps the last value. Frame counts stand for time at 60 per second, so 30 steps are 0.5 s.
// Tests often step a frame or more past a due time, so rounding in the summed frame times cannot
// decide the result.
struct Fixture : ::testing::Test {
  World w;
  Journal j;
  SceneObject* obj = nullptr;
  Recorder* rec = nullptr;
  void SetUp() override {
    obj = w.createObject("Obj");
    rec = addRecorder(*obj, j, "r");
  }
};

// Goes through the kinds of wait in turn, seconds, a frame, a condition and a nested routine, and
// leaves a mark after each, so the last mark tells where it stands.
class Waiter : public Component {
 public:
  std::vector<std::string> marks;
  bool flag = false;
  Routine waits() {
    marks.push_back("begin");
    co_await waitSeconds(0.5f);
    marks.push_back("half");
    co_await nextFrame();
    marks.push_back("next");
    co_await until([this] { return flag; });
    marks.push_back("flag");
    co_await child();
    marks.push_back("end");
  }
  Routine child() {
    marks.push_back("child");
    co_await waitSeconds(0.1f);
    marks.push_back("child-done");
  }
};
}  // namespace

using Calls = Fixture;

TEST_F(Calls, ByNameOnOneComponentAndOnAnObject) {
  EXPECT_TRUE(rec->call("Ping"));
  EXPECT_FALSE(rec->call("Nope"));
  EXPECT_TRUE(obj->sendMessage("Value", 3));  // an int reaches a float method
  EXPECT_FLOAT_EQ(rec->lastValue, 3.0f);
  log::Capture cap;
  log::setConsole(log::Console::Off);
  EXPECT_FALSE(obj->sendMessage("NoSuchMethod", 1.5f));
  EXPECT_TRUE(cap.lines().empty()) << "a name nobody has must log nothing";
  // Unlike an unknown name, a method that exists but cannot take the argument is worth a warning:
  // text does not convert to the float it wants.
  rec->call("Value", std::string("text"));
  EXPECT_TRUE(cap.contains(log::Level::Warning, "Value"));
  EXPECT_EQ(rec->pings, 1);
}

TEST_F(Calls, DelayedCallSurvivesDeactivationAndDiesWithItsComponent) {
  rec->invoke("Ping", 0.5f);
  obj->setActive(false);
  steps(w, 29);
  EXPECT_EQ(rec->pings, 0);
  steps(w, 2);
  EXPECT_EQ(rec->pings, 1) << "fires on an inactive object";

  Ref<Recorder> ref(rec);
  // Left pending when the object is destroyed; the 40 steps run past its due time, so a call that
  // outlived its component would show up here.
  rec->invoke("Ping", 0.5f);
  EXPECT_TRUE(rec->isInvoking("Ping"));
  obj->destroy();
  steps(w, 40);
  EXPECT_FALSE(ref);
}

TEST_F(Calls, RepeatingCallsAndCancel) {
  rec->invokeRepeating("Ping", 0.1f, 0.25f);
  steps(w, 6);  // 0.1 s
  EXPECT_EQ(rec->pings, 1);
  steps(w, 30);  // 0.6 s: 0.35, 0.6
  EXPECT_EQ(rec->pings, 3);
  rec->cancelInvoke("Ping");
  EXPECT_FALSE(rec->isInvoking("Ping"));
  // Another second would have held the calls due at 0.85, 1.1 and 1.35 s.
  steps(w, 60);
  EXPECT_EQ(rec->pings, 3);
}

TEST_F(Calls, TimeScaleZeroFreezesDelayedCallsAndWaits) {
  auto* waiter = obj->addComponent<Waiter>();
  rec->invoke("Ping", 0.2f);
  waiter->startRoutine(waiter->waits());
  w.setTimeScale(0);
  // Two seconds of real frames: unscaled time moves on while the delayed call and the wait stay
  // where they were.
  steps(w, 120);
  EXPECT_EQ(rec->pings, 0);
  EXPECT_EQ(waiter->marks, std::vector<std::string>{"begin"});
  EXPECT_EQ(w.time().deltaTime, 0.0f);
  EXPECT_GT(w.time().unscaledTime, 1.9);
  w.setTimeScale(1);
  // 13 frames are about 0.217 s, enough for the 0.2 s call, whose whole delay was still to run.
  steps(w, 13);
  EXPECT_EQ(rec->pings, 1);
}

TEST_F(Calls, RoutineWaitsInOrderAndAwaitsANestedRoutine) {
  auto* waiter = obj->addComponent<Waiter>();
  RoutineHandle h = waiter->startRoutine(waiter->waits());
  EXPECT_EQ(waiter->marks.size(), 1u) << "runs to its first wait inside the start call";
  steps(w, 30);
  EXPECT_EQ(waiter->marks.back(), "half");
  steps(w, 1);
  EXPECT_EQ(waiter->marks.back(), "next");
  steps(w, 5);
  EXPECT_EQ(waiter->marks.back(), "next");
  waiter->flag = true;
  // One step carries the routine through the flag mark and into the child, which runs to its own
  // first wait.
  steps(w, 1);
  EXPECT_EQ(waiter->marks.back(), "child");
  EXPECT_FALSE(h.finished());
  // The child's 0.1 s wait takes about 6 frames, and the parent goes on to its end in the step
  // that finishes the child.
  steps(w, 7);
  EXPECT_EQ(waiter->marks.back(), "end");
  EXPECT_TRUE(h.finished());
  steps(w, 1);
  EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(Calls, RoutineStopsWhenItsObjectIsDeactivatedOrDestroyed) {
  auto* waiter = obj->addComponent<Waiter>();
  RoutineHandle h = waiter->startRoutine(waiter->waits());
  steps(w, 10);
  obj->setActive(false);
  EXPECT_TRUE(h.finished());
  obj->setActive(true);
  // Twice the 0.5 s wait, so a routine that was merely paused would have added its next mark.
  steps(w, 60);
  EXPECT_EQ(waiter->marks, std::vector<std::string>{"begin"}) << "it does not come back";

  waiter->startRoutine(waiter->waits());
  obj->destroy();
  steps(w, 60);
  EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(Calls, RoutineCannotStartOnAnInactiveObject) {
  auto* waiter = obj->addComponent<Waiter>();
  obj->setActive(false);
  log::Capture cap;
  log::setConsole(log::Console::Off);
  RoutineHandle h = waiter->startRoutine(waiter->waits());
  EXPECT_TRUE(h.finished());
  // Not even the first mark is there: calling waits() just creates the routine, and its body does
  // not run until it is started.
  EXPECT_TRUE(waiter->marks.empty());
  EXPECT_TRUE(cap.contains(log::Level::Warning, "inactive"));
}

// Deactivating stops the object's routines, including the one running at that moment. Its frame
// cannot be destroyed while its code is still executing, so it goes on to the next wait and ends
// there: the first increment happens, the second does not.
TEST_F(Calls, ARoutineThatDeactivatesItsOwnObjectEndsCleanly) {
  struct SelfStop : Component {
    int after = 0;
    Routine run() {
      co_await nextFrame();
      object().setActive(false);
      ++after;  // still runs up to the next wait
      co_await nextFrame();
      ++after;
    }
  };
  auto* s = obj->addComponent<SelfStop>();
  RoutineHandle h = s->startRoutine(s->run());
  steps(w, 5);
  EXPECT_EQ(s->after, 1);
  EXPECT_TRUE(h.finished());
}
