// Animator: poses at normalised times, a draw driven frame by frame, running states, triggers,
// and warnings and scene-file errors for what a scene gets wrong.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/log/Log.h"
#include "tests/anim/Fields.h"
#include "tests/harness/Frame.h"

using namespace engine;

namespace {
using testing_support::kFrame;

// Idle and BowPuller have speed 0, so their time changes only when play() gives one; Win and Cheer
// run on by themselves. An empty target poses the archer itself, and the other targets are paths
// below it. BowPuller must stay second in the list, because the driven test reaches it as
// states[1]. Only "relax" is limited to a from state.
const char* kArcher = R"({
  "entry": "Idle",
  "states": [
    {"name": "Idle", "loop": true, "speed": 0,
     "tracks": [{"target": "Hand", "keys": [{"t": 0, "position": [0, 1, 0]}]}]},
    {"name": "BowPuller", "speed": 0, "tracks": [
      {"target": "Bow/String", "keys": [{"t": 0, "position": [0, 0, 0]},
                                        {"t": 1, "position": [0, 0, -0.5]}]},
      {"target": "Hand", "keys": [{"t": 0, "rotation": [0, 0, 0], "position": [0, 1, 0]},
                                  {"t": 0.5, "rotation": [0, 90, 0]},
                                  {"t": 1, "rotation": [0, 90, 0], "position": [0, 1, -0.5]}]}]},
    {"name": "Win", "length": 0.5, "next": "Cheer",
     "tracks": [{"target": "", "keys": [{"t": 0, "scale": [1, 1, 1]}, {"t": 1, "scale": [2, 2, 2]}]}]},
    {"name": "Cheer", "loop": true,
     "tracks": [{"target": "", "keys": [{"t": 0, "rotation": [0, 0, 0]},
                                        {"t": 1, "rotation": [0, 360, 0]}]}]},
    {"name": "Fail",
     "tracks": [{"target": "Hand", "keys": [{"t": 0, "position": [0, -1, 0]}]}]}
  ],
  "triggers": [{"trigger": "win", "state": "Win"}, {"trigger": "fail", "state": "Fail"},
               {"trigger": "relax", "state": "Idle", "from": "BowPuller"}]
})";

// The child names must match the track targets in kArcher, Bow/String and Hand. The archer is left
// inactive, so a test can add states or set triggers before it calls activate(). The world is
// declared first because the initialiser of archer uses it.
struct ArcherFixture : ::testing::Test {
  World w;
  SceneObject* archer = w.createObject("Archer");
  SceneObject* bow = nullptr;
  SceneObject* string = nullptr;
  SceneObject* hand = nullptr;
  Animator* anim = nullptr;

  ArcherFixture() {
    // Switched off before the Animator is added, so its fields are filled in before activate()
    // brings it to life.
    archer->setActive(false);
    bow = w.createObject("Bow", archer);
    string = w.createObject("String", bow);
    hand = w.createObject("Hand", archer);
    anim = archer->addComponent<Animator>();
    auto errors = readFields(*anim, Json::parse(kArcher));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
  void activate() { archer->setActive(true); }
  // A step is 1/60 s before time scaling, so 15 frames make 0.25 s.
  void frames(int n) {
    for (int i = 0; i < n; ++i) w.step(kFrame);
  }
  float handYaw() const { return hand->transform().localEulerAngles().y; }
};

// One stringZ serves both the string and the hand, since both move from z 0 to -0.5 over the
// state. The yaw is in degrees and reaches 90 by time 0.5.
struct PoseCase {
  float time;
  float stringZ;
  float handYaw;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class AnimPoseAtTime : public ArcherFixture, public ::testing::WithParamInterface<PoseCase> {};

}  // namespace

TEST_P(AnimPoseAtTime, BowPullerPose) {
  const PoseCase& c = GetParam();
  activate();
  // play() applies the pose at once: no frame is stepped before the transforms are read.
  anim->play("BowPuller", 0, c.time);
  EXPECT_NEAR(string->transform().localPosition().z, c.stringZ, 1e-4f);
  EXPECT_NEAR(hand->transform().localPosition().z, c.stringZ, 1e-4f);  // keyed at 0 and 1 only
  EXPECT_NEAR(hand->transform().localPosition().y, 1.0f, 1e-4f);
  EXPECT_NEAR(handYaw(), c.handYaw, 1e-2f);
  EXPECT_EQ(anim->currentState(), "BowPuller");
}

// Expected z is -0.5 times the time held within 0 to 1, and yaw is 90 times the time over 0.5, at
// most 90. For 0.25 that gives -0.125 and 45; for 57/60 it gives -0.475 and a yaw already at 90. A
// time of -0.2 shows the first key.
INSTANTIATE_TEST_SUITE_P(AnimAnimator, AnimPoseAtTime,
                         ::testing::Values(PoseCase{0.0f, 0.0f, 0.0f},
                                           PoseCase{0.25f, -0.125f, 45.0f},
                                           PoseCase{0.5f, -0.25f, 90.0f},
                                           PoseCase{57.0f / 60.0f, -0.475f, 90.0f},
                                           PoseCase{1.0f, -0.5f, 90.0f},
                                           PoseCase{1.5f, -0.5f, 90.0f},  // held at the end
                                           PoseCase{-0.2f, 0.0f, 0.0f}));

namespace {
// Drives the draw state from its own counter every frame, as the aiming component does.
class Drawer : public Component {
 public:
  Ref<Animator> anim;
  // Grows by 4 a frame from 1, so the first time asked for is 5/60 and the 14th frame lands
  // exactly on the cap, 1 + 14 * 4 = 57.
  int counter = 1;
  // Every time passed to play(), newest last, so the test can compare the state with the request
  // made in the same frame.
  std::vector<float> asked;

 protected:
  void update() override {
    counter = std::min(counter + 4, 57);
    asked.push_back(counter / 60.0f);
    anim->play("BowPuller", 0, counter / 60.0f);
  }
};

class AnimDriven : public ::testing::TestWithParam<bool> {};
}  // namespace

// Whichever runs first in the frame, the state shows exactly the time asked for, even when the
// state would also run on by itself.
TEST_P(AnimDriven, FrameByFrameShowsTheAskedTime) {
  const bool drawerFirst = GetParam();
  World w;
  SceneObject* archer = w.createObject("Archer");
  // Inactive while the Animator is added and read, and while states[1] is changed below.
  archer->setActive(false);
  SceneObject* string = w.createObject("String", w.createObject("Bow", archer));
  w.createObject("Hand", archer);
  SceneObject* driver = w.createObject("Driver");
  // Every-frame calls go in the order the components were added.
  Drawer* d = drawerFirst ? driver->addComponent<Drawer>() : nullptr;
  auto* anim = archer->addComponent<Animator>();
  ASSERT_TRUE(readFields(*anim, Json::parse(kArcher)).empty());
  if (!drawerFirst) d = driver->addComponent<Drawer>();
  // Must be set before the first step, since update() uses it without a check.
  d->anim = anim;
  // Gives BowPuller a speed of its own, so a state that also advanced after or before play() would
  // show a time other than the one asked for.
  anim->states[1].speed = 1;
  archer->setActive(true);

  // Two frames more than the counter needs to reach 57, so the same time is also asked for again
  // while the state could run on.
  for (int i = 0; i < 16; ++i) {
    w.step(kFrame);
    EXPECT_FLOAT_EQ(anim->normalizedTime(), d->asked.back()) << "frame " << i + 1;
    // The string goes from z 0 to -0.5 over the state, so a time of 5/60 puts it at about -0.042.
    EXPECT_NEAR(string->transform().localPosition().z, -0.5f * d->asked.back(), 1e-5f);
  }
}

// Bool() runs the test with false and with true, which covers both update orders.
INSTANTIATE_TEST_SUITE_P(AnimAnimator, AnimDriven, ::testing::Bool());

TEST_F(ArcherFixture, AnimAnimatorEntryStatePlaysOnTheFirstFrame) {
  activate();
  // Activation alone does not enter the entry state; the first frame does.
  EXPECT_EQ(anim->currentState(), "");
  frames(1);
  EXPECT_EQ(anim->currentState(), "Idle");
  EXPECT_NEAR(hand->transform().localPosition().y, 1.0f, 1e-5f);
}

// Follows one chain of states, Idle, Win, Cheer, Fail, so each check depends on the frames stepped
// before it.
TEST_F(ArcherFixture, AnimAnimatorTriggersMoveToStatesThatRunOnScaledTime) {
  activate();
  frames(1);
  anim->setTrigger("win");
  // The trigger takes effect inside setTrigger() when the animator is active, with no frame in
  // between.
  EXPECT_EQ(anim->currentState(), "Win");
  EXPECT_NEAR(archer->transform().localScale().x, 1.0f, 1e-5f);
  frames(15);  // 0.25 s of a 0.5 s state
  EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-4f);
  EXPECT_NEAR(archer->transform().localScale().x, 1.5f, 1e-4f);
  frames(16);  // past the end: on to the next state
  EXPECT_EQ(anim->currentState(), "Cheer");
  // Win ends after 30 frames and 31 have run, so Cheer is at most about one frame in, 1/60 or
  // 0.017. Later checks are relative to this value.
  const float cheerStart = anim->normalizedTime();
  EXPECT_LT(cheerStart, 0.02f);
  w.setTimeScale(0.5f);
  frames(30);  // 0.25 s of game time in a 1 s loop
  EXPECT_NEAR(anim->normalizedTime(), cheerStart + 0.25f, 1e-3f);
  // Keys at 0 and 360 degrees are the same orientation, so this holds only if the angles
  // themselves are blended: about 0.267 of the loop gives some 96 degrees.
  EXPECT_NEAR(archer->transform().localEulerAngles().y, 360.0f * (cheerStart + 0.25f), 0.5f);
  // At time scale 0 frames still run but the state must not advance.
  w.setTimeScale(0);
  frames(10);
  EXPECT_NEAR(anim->normalizedTime(), cheerStart + 0.25f, 1e-3f);

  w.setTimeScale(1);
  anim->setTrigger("fail");
  EXPECT_EQ(anim->currentState(), "Fail");
  EXPECT_NEAR(hand->transform().localPosition().y, -1.0f, 1e-5f);
}

// A trigger that cannot be used yet stays pending, and it is cleared once it has moved the state.
TEST_F(ArcherFixture, AnimAnimatorTriggerWaitsForItsFromStateAndForActivation) {
  anim->setTrigger("fail");  // still inactive
  EXPECT_TRUE(anim->triggerPending("fail"));
  activate();
  // The waiting trigger wins over the entry state Idle and is used on activation, before any
  // frame.
  EXPECT_EQ(anim->currentState(), "Fail");
  EXPECT_FALSE(anim->triggerPending("fail"));

  anim->setTrigger("relax");  // only from BowPuller
  EXPECT_EQ(anim->currentState(), "Fail");
  anim->play("BowPuller", 0, 0.5f);
  // "relax" was set while in Fail and is still waiting, so reaching BowPuller lets it through by
  // the end of this frame.
  frames(1);
  EXPECT_EQ(anim->currentState(), "Idle");
  EXPECT_FALSE(anim->triggerPending("relax"));
}

TEST_F(ArcherFixture, AnimAnimatorUnknownNamesWarnOnceAndChangeNothing) {
  PoseKey at7;
  at7.position = glm::vec3(7);
  PoseClip ghostly;
  ghostly.name = "Ghostly";
  // One track has no matching object and the other does, to show that a missing target costs only
  // its own track.
  ghostly.tracks = {PoseTrack{"Ghost", {at7}}, PoseTrack{"Hand", {at7}}};
  anim->states.push_back(ghostly);
  activate();
  anim->play("BowPuller", 0, 0.5f);
  // Capturing starts after the setup, so the counts cover only the calls below.
  log::Capture cap;
  // Repeats each bad call three times, so a count of 1 proves the warning is not given again.
  // Layer 9 is wrong even though the state Idle exists.
  for (int i = 0; i < 3; ++i) {
    anim->play("Nope", 0, 0.5f);
    anim->setTrigger("dance");
    anim->play("Idle", 9);
    frames(1);
  }
  EXPECT_EQ(anim->currentState(), "BowPuller");
  // BowPuller has speed 0, so the three frames leave it at 0.5 unless one of the bad calls
  // disturbed it.
  EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-6f);
  EXPECT_EQ(cap.count("Animator on /Archer: no state \"Nope\""), 1) << cap.dump();
  EXPECT_EQ(cap.count("Animator on /Archer: no trigger \"dance\""), 1) << cap.dump();
  EXPECT_EQ(cap.count("Animator on /Archer: no layer 9"), 1) << cap.dump();

  anim->play("Ghostly");
  // Playing the state again must not repeat the warning about the missing object.
  anim->play("Ghostly", 0, 0);
  EXPECT_EQ(cap.count("no object \"Ghost\" to animate"), 1) << cap.dump();
  EXPECT_EQ(hand->transform().localPosition(), glm::vec3(7));  // the other track still plays
  for (const auto& line : cap.lines()) EXPECT_EQ(line.level, log::Level::Warning) << line.text;
}

namespace {
struct BadScene {
  const char* fields;
  const char* error;
};
// GoogleTest finds this by the argument's type and prints the JSON for a failing case instead of
// the struct's raw bytes.
void PrintTo(const BadScene& c, std::ostream* os) {
  *os << c.fields;
}
class AnimSceneErrors : public ::testing::TestWithParam<BadScene> {};
}  // namespace

// Each case must give exactly one error, so a single mistake may not set off follow-up messages.
TEST_P(AnimSceneErrors, NameTheField) {
  World w;
  auto* anim = w.createObject("A")->addComponent<Animator>();
  auto errors = readFields(*anim, Json::parse(GetParam().fields));
  // The list may be empty when this fails, so the message checks before it takes the first entry.
  ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(errors[0], GetParam().error);
}

// The path goes down to the part at fault: a bad value names its own field, as in keys[0].t, while
// something left out names the element that lacks it, as in keys[0]. The order error names the
// whole list and gives the index of the key that goes back, here 0.2 after 0.5.
INSTANTIATE_TEST_SUITE_P(
    AnimAnimator, AnimSceneErrors,
    ::testing::Values(
        BadScene{
            R"({"states": [{"name": "A", "tracks": [{"keys": [{"t": 1.5, "scale": [1, 1, 1]}]}]}]})",
            "states[0].tracks[0].keys[0].t: expected a normalised time from 0 to 1, got 1.5"},
        BadScene{R"({"states": [{"name": "A", "tracks": [{"keys": [{"t": 0.5}]}]}]})",
                 "states[0].tracks[0].keys[0]: a key needs at least one of \"position\", "
                 "\"rotation\", \"scale\""},
        BadScene{R"({"states": [{"name": "A", "tracks": [{"keys": [{"scale": [1, 1, 1]}]}]}]})",
                 "states[0].tracks[0].keys[0]: a key needs its time \"t\""},
        BadScene{R"({"states": [{"name": "A", "tracks": [{"keys": [{"t": 0.5, "scale": [1, 1, 1]},
                                                         {"t": 0.2, "scale": [1, 1, 1]}]}]}]})",
                 "states[0].tracks[0].keys: key times must not go down (key 1)"},
        BadScene{R"({"states": [{"name": "A", "tracks": [{"target": "x", "keys": []}]}]})",
                 "states[0].tracks[0]: a track needs at least one key in \"keys\""},
        BadScene{R"({"states": [{"name": "A"}, {"name": "A"}]})",
                 "states[1]: the name \"A\" is used twice"},
        BadScene{R"({"states": [{"name": "A", "lenght": 2}]})", "states[0].lenght: unknown field"},
        BadScene{R"({"states": [{"name": "A", "length": 0}]})",
                 "states[0].length: the length must be more than 0 seconds"},
        BadScene{R"({"states": [{"length": 1}]})", "states[0]: needs a \"name\""},
        BadScene{R"({"triggers": [{"trigger": "win"}]})",
                 "triggers[0]: needs the \"state\" it leads to"}));
