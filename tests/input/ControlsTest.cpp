// Keys and buttons as controls: a draw is a press of the primary pointer in the middle of the
// screen, aiming drags it, letting go releases it.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Controls.h"
#include "engine/input/Pointer.h"
#include "tests/harness/Frame.h"

using engine::Control;
using testing_support::kFrame;

namespace {

// Both references are bound from world, so world has to stay declared before them. A test pushes
// input first, steps, and only then looks at the pointer.
struct ControlsFixture : ::testing::Test {
  engine::World world;
  engine::Pointer& pointer = world.system<engine::Pointer>();
  engine::Controls& controls = world.system<engine::Controls>();
  const glm::vec2 centre = engine::Pointer::kReferenceSize * 0.5f;
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.step(kFrame);
  }
};

}  // namespace

TEST_F(ControlsFixture, ADrawPressesInTheMiddleAimDragsAndLettingGoReleases) {
  struct Case {
    const char* name;
    Control draw;
  };
  // Both rounds share one world, so the second also shows that a new draw starts at the centre
  // again, although the first round ended away from it.
  for (const Case c : {Case{"Space", Control::Draw}, Case{"A", Control::Primary}}) {
    controls.push(c.draw, true);
    step();
    EXPECT_TRUE(pointer.down()) << c.name;
    EXPECT_EQ(pointer.position(), centre) << c.name;
    controls.push(Control::AimRight, true);
    controls.push(Control::AimUp, true);
    step(3);
    EXPECT_TRUE(pointer.held());
    // Three steps add three times kAimSpeed on each axis: a diagonal is not shortened to the
    // length of a straight move.
    EXPECT_EQ(pointer.position(), centre + glm::vec2(3 * engine::Controls::kAimSpeed)) << c.name;
    controls.push(Control::AimRight, false);
    controls.push(Control::AimUp, false);
    controls.push(c.draw, false);
    step();
    EXPECT_TRUE(pointer.up()) << c.name;
    // The release fills a frame of its own; this further step leaves the pointer idle for the next
    // round.
    step();
    EXPECT_FALSE(pointer.held());
  }
}

TEST_F(ControlsFixture, TheStickAimsByHowFarItIsPushedAndRestsInsideItsDeadZone) {
  // A bigger screen drags as far, in its own pixels.
  pointer.setScreenSize({2560, 1440});
  controls.pushStick({0.5f, -1.0f});
  controls.push(Control::Draw, true);
  step(2);
  // 2560 is twice the reference width of 1280, so a frame's drag doubles too. Over two steps, half
  // a push right gives 0.5 * 2 * 2 = 2 times kAimSpeed, and a full push down gives 4 times.
  const float speed = engine::Controls::kAimSpeed * 2.0f;
  EXPECT_EQ(pointer.position(), glm::vec2(1280, 720) + glm::vec2(0.5f, -1.0f) * speed * 2.0f);
  const glm::vec2 before = pointer.position();
  // This push is about 0.18 long. The draw is still held, so any drift it caused would move the
  // pointer.
  controls.pushStick({0.15f, -0.1f});
  step(5);
  EXPECT_EQ(pointer.position(), before);
  EXPECT_EQ(controls.aim(), glm::vec2(0.0f));
}

TEST_F(ControlsFixture, TwoControlsHoldOneDrawUntilBothLetGo) {
  controls.push(Control::Draw, true);
  controls.push(Control::Primary, true);
  step();
  EXPECT_TRUE(pointer.down());
  // The pointer's release belongs to the last control let go, not the first.
  controls.push(Control::Draw, false);
  step();
  EXPECT_TRUE(pointer.held());
  controls.push(Control::Primary, false);
  step();
  EXPECT_TRUE(pointer.up());
}

// A tap of Space between two frames is a press in one frame and a release in the next.
TEST_F(ControlsFixture, AQuickTapIsNeverLost) {
  controls.push(Control::Draw, true);
  controls.push(Control::Draw, false);
  step();
  EXPECT_TRUE(pointer.down());
  // The control's own state is already up in this frame while the pointer is still down; the
  // pointer's release follows one step later.
  EXPECT_TRUE(controls.pressed(Control::Draw));
  EXPECT_FALSE(controls.held(Control::Draw));
  step();
  EXPECT_TRUE(pointer.up());
}

TEST_F(ControlsFixture, APointerAlreadyHeldKeepsItsPressAndTheDrawWaits) {
  // Pushed straight into the pointer, as a mouse would, so the controls do not own this press and
  // must neither drag nor end it.
  pointer.pushDown({100, 100});
  step();
  controls.push(Control::Draw, true);
  controls.push(Control::AimLeft, true);
  step(3);
  EXPECT_EQ(pointer.position(), glm::vec2(100, 100));
  EXPECT_FALSE(controls.drawing());
  controls.push(Control::Draw, false);
  step();
  EXPECT_TRUE(pointer.held());  // the mouse's press is still its own
}

TEST_F(ControlsFixture, AWithAFocusedButtonActivatesItInsteadOfDrawing) {
  bool focused = true;
  // The lambda reads focused by reference, so changing the variable below is enough to turn the
  // same button back into a draw.
  controls.setPrimaryActivates([&] { return focused; });
  controls.push(Control::Primary, true);
  step();
  EXPECT_TRUE(controls.activatePressed());
  EXPECT_FALSE(pointer.down());
  controls.push(Control::Primary, false);
  step();
  // A press that went to the button must not leave a stray pointer release behind.
  EXPECT_FALSE(pointer.up());
  EXPECT_FALSE(controls.activatePressed());
  focused = false;
  controls.push(Control::Primary, true);
  step();
  EXPECT_TRUE(pointer.down());
  EXPECT_FALSE(controls.activatePressed());
}

TEST_F(ControlsFixture, BackIsThePhonesBackAndAReplayMakesNoPointerEventsOfItsOwn) {
  controls.push(Control::Back, true);
  step();
  EXPECT_TRUE(pointer.backPressed());
  controls.setDerivesPointer(false);
  // Back is still held from the first step, so it has to go up before it can count as pressed
  // again.
  controls.push(Control::Back, false);
  controls.push(Control::Back, true);
  controls.push(Control::Draw, true);
  step();
  EXPECT_FALSE(pointer.backPressed());
  EXPECT_FALSE(pointer.down());
  EXPECT_TRUE(controls.drawing());  // the state goes on as recorded; only the pointer is quiet
}
