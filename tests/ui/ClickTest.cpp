// Click semantics through the real pointer: a press and a release over the same interactable
// button call once, in the frame the release is seen; anything else calls nothing. And what
// the calls of a click reach.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/UiFixture.h"

using namespace uitest;

namespace {

// Notes in its every-frame call how many clicks button A had made by then.
class Probe : public Component {
 public:
  // Must be set before the first frame runs, since update() follows it without a null check.
  Button* watched = nullptr;
  // -1 means update() has not run yet, so a later 0 proves that the probe ran and saw no click.
  int seen = -1;

 protected:
  void update() override { seen = watched->object().getComponent<Counter>()->pings; }
};

// HideA, ShowA and GreyA change button A at once and run no frame, so the UI first meets the
// change in the step that follows.
enum class Do { Press, Drag, Release, Idle, HideA, ShowA, GreyA };
struct Step {
  Do what;
  const char* over = "";  // "A", "B" or "" (empty space)
};

class UiClicks : public UiFixture {
 protected:
  // Each button is 100 units square, so A spans x -250 to -150 and B 150 to 250, which leaves the
  // middle empty.
  Button* a = button("A", canvas, {{100, 100}, {-200, 0}});
  Button* b = button("B", canvas, {{100, 100}, {200, 0}});

  // Any name but A or B gives a point 300 above the centre, clear of both buttons, which end at y
  // 50.
  glm::vec2 where(const char* over) {
    // Copied into a string so that == compares the letters and not the pointers.
    const std::string o = over;
    return at(o == "A" ? glm::vec2(-200, 0) : o == "B" ? glm::vec2(200, 0) : glm::vec2(0, 300));
  }
  void run(const Step& s) {
    switch (s.what) {
      case Do::Press:
        press(where(s.over));
        break;
      case Do::Drag:
        drag(where(s.over));
        break;
      case Do::Release:
        release(where(s.over));
        break;
      case Do::Idle:
        idle();
        break;
      case Do::HideA:
        a->object().setActive(false);
        break;
      case Do::ShowA:
        a->object().setActive(true);
        break;
      case Do::GreyA:
        a->interactable = false;
        break;
    }
  }
};

}  // namespace

TEST_F(UiClicks, OnlyAPressAndReleaseOverTheSameButtonClicks) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    int clicksA, clicksB;
  } cases[] = {
      {"press and release on A", {{Do::Press, "A"}, {Do::Release, "A"}}, 1, 0},
      {"held a while", {{Do::Press, "A"}, {Do::Idle}, {Do::Idle}, {Do::Release, "A"}}, 1, 0},
      {"off and back on before release",
       {{Do::Press, "A"}, {Do::Drag, ""}, {Do::Drag, "A"}, {Do::Release, "A"}},
       1,
       0},
      {"press on A, release on B", {{Do::Press, "A"}, {Do::Drag, "B"}, {Do::Release, "B"}}, 0, 0},
      {"press on A, release off it", {{Do::Press, "A"}, {Do::Release, ""}}, 0, 0},
      {"press elsewhere, release on A",
       {{Do::Press, ""}, {Do::Drag, "A"}, {Do::Release, "A"}},
       0,
       0},
      {"A shown under a held pointer",
       {{Do::HideA}, {Do::Press, "A"}, {Do::ShowA}, {Do::Idle}, {Do::Release, "A"}},
       0,
       0},
      {"A hidden while held",
       {{Do::Press, "A"}, {Do::HideA}, {Do::Release, "A"}, {Do::ShowA}},
       0,
       0},
      {"A greyed while held", {{Do::Press, "A"}, {Do::GreyA}, {Do::Release, "A"}}, 0, 0},
      {"two clicks",
       {{Do::Press, "A"}, {Do::Release, "A"}, {Do::Press, "A"}, {Do::Release, "A"}},
       2,
       0},
  };
  for (const auto& c : cases) {
    // The rows share one pair of buttons, so the counts and A's state are put back first. After "A
    // greyed while held" A is still not interactable, and "two clicks" would count 0 without the
    // reset.
    a->object().getComponent<Counter>()->pings = 0;
    b->object().getComponent<Counter>()->pings = 0;
    a->object().setActive(true);
    a->interactable = true;
    for (const Step& s : c.steps) run(s);
    // Idle frames after the last step give a late or repeated call the chance to show up in the
    // counts.
    for (int i = 0; i < 3; ++i) idle();
    EXPECT_EQ(pings(a), c.clicksA) << c.name;
    EXPECT_EQ(pings(b), c.clicksB) << c.name;
  }
}

TEST_F(UiClicks, TheClickRunsInTheReleaseFrameBeforeEveryFrameCalls) {
  auto* probe = world.createObject("Probe")->addComponent<Probe>();
  probe->watched = a;
  press(where("A"));
  idle();
  EXPECT_EQ(probe->seen, 0);
  // No idle() follows before the checks: if the click ran after the components' update, the probe
  // would still hold 0.
  release(where("A"));
  EXPECT_EQ(pings(a), 1);
  EXPECT_EQ(probe->seen, 1) << "components already see the click in the frame of the release";
  EXPECT_TRUE(pointer.up()) << "and the release is still theirs to see";
}

// What game code reads through Pointer::taken(): whatever the press first lands on decides,
// and the answer holds from the down frame through the up frame, then clears.
TEST_F(UiClicks, APressOnTheUiIsTakenForItsWholePress) {
  // The backdrop spans y -300 to -200 and the deco 200 to 300, so neither touches the buttons or
  // the empty test point at (0, 100).
  SceneObject* backdrop = box("Backdrop", canvas, {{200, 100}, {0, -250}});
  backdrop->addComponent<ui::Image>();
  SceneObject* deco = box("Deco", canvas, {{200, 100}, {0, 250}});
  deco->addComponent<ui::Image>()->hitTarget = false;
  const struct {
    const char* name;
    glm::vec2 press, release;
    bool greyA, taken;
  } cases[] = {
      {"a button", at({-200, 0}), at({-200, 0}), false, true},
      {"a greyed button", at({-200, 0}), at({-200, 0}), true, true},
      {"a covering image", at({0, -250}), at({0, -250}), false, true},
      {"an image that lets taps through", at({0, 250}), at({0, 250}), false, false},
      {"empty space", at({0, 100}), at({0, 100}), false, false},
      {"empty space, then onto a button", at({0, 100}), at({200, 0}), false, false},
      {"a button, then off it", at({200, 0}), at({0, 100}), false, true},
  };
  for (const auto& c : cases) {
    // Set in each row, so the greyed row does not carry over to the next.
    a->interactable = !c.greyA;
    press(c.press);
    EXPECT_EQ(pointer.taken(), c.taken) << c.name << ": down frame";
    // Moves to the release point while held. In the two rows that go onto or off a button, the
    // answer must stay what the press decided.
    drag(c.release);
    EXPECT_EQ(pointer.taken(), c.taken) << c.name << ": held";
    release(c.release);
    EXPECT_TRUE(pointer.up());
    EXPECT_EQ(pointer.taken(), c.taken) << c.name << ": up frame";
    idle();
    EXPECT_FALSE(pointer.taken()) << c.name << ": after the press";
  }
}

TEST_F(UiClicks, CallsReachTheNamedComponentOrEveryComponentOfTheTarget) {
  SceneObject* target = world.createObject("Target");
  // Two components of one class tell the two ways of addressing apart: an empty component name
  // reaches both, "Counter" just the first.
  auto* first = target->addComponent<Counter>();
  auto* second = target->addComponent<Counter>();
  SceneObject* gone = world.createObject("Gone");
  a->onClick = {
      {target, "", "Ping", {}},          {gone, "", "Ping", {}},
      {target, "Counter", "Value", {2}},  // an int reaches a float method
      {target, "", "NobodyHasThis", {}}, {target, "Canvas", "Ping", {}},
  };
  // Destroyed after the call list is filled, and flushed so that the object is gone before the
  // click. Its call must warn and still let the calls after it run.
  gone->destroy();
  world.flushEndOfFrame();

  log::Capture cap;
  press(where("A"));
  release(where("A"));
  EXPECT_EQ(first->pings, 1);
  EXPECT_EQ(second->pings, 1);
  EXPECT_FLOAT_EQ(first->lastValue, 2.0f);
  EXPECT_FLOAT_EQ(second->lastValue, 0.0f) << "a named component means the first of that class";
  EXPECT_TRUE(cap.contains(log::Level::Warning, "unset or destroyed"));
  EXPECT_TRUE(cap.contains(log::Level::Warning, "has no Canvas"));
  EXPECT_FALSE(cap.contains("NobodyHasThis")) << "a name nobody has logs nothing";
}
