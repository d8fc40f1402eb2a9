// Keyboard and gamepad focus: Tab in reading order, the d-pad by direction, only buttons a
// tap could reach, Enter and A activate, a ring shows it, a press of the pointer drops it.
#include "engine/ui/Focus.h"

#include <variant>

#include "tests/ui/UiFixture.h"

namespace uitest {

namespace {

class FocusFixture : public UiFixture {
 protected:
  Controls& controls = world.system<Controls>();
  FocusRing& focus = world.system<FocusRing>();
  Button* topLeft = button("TopLeft", canvas, {{120, 60}, {-200, 150}});
  Button* topRight = button("TopRight", canvas, {{120, 60}, {200, 150}});
  Button* bottom = button("Bottom", canvas, {{120, 60}, {0, -150}});

  void tap(Control c) {
    controls.push(c, true);
    controls.push(c, false);
    idle();
  }
};

}  // namespace

TEST_F(FocusFixture, TabWalksInReadingOrderAndGoesRound) {
  idle();  // the buttons are laid out
  EXPECT_EQ(focus.focused(), nullptr);
  Clickable* const order[] = {topLeft, topRight, bottom, topLeft};
  for (Clickable* expected : order) {
    tap(Control::FocusNext);
    EXPECT_EQ(focus.focused(), expected);
  }
  tap(Control::FocusPrev);
  EXPECT_EQ(focus.focused(), bottom);
}

TEST_F(FocusFixture, TheDpadGoesToTheNearestButtonThatWayAndStopsAtTheEdge) {
  idle();
  tap(Control::NavDown);  // the first press shows where the focus starts
  EXPECT_EQ(focus.focused(), topLeft);
  struct Step {
    Control press;
    Clickable* lands;
  };
  const Step steps[] = {
      {Control::NavLeft, topLeft},  // nothing further left
      {Control::NavRight, topRight}, {Control::NavDown, bottom},
      {Control::NavDown, bottom},    {Control::NavUp, topLeft},
  };
  for (const Step& s : steps) {
    tap(s.press);
    EXPECT_EQ(focus.focused(), s.lands);
  }
}

TEST_F(FocusFixture, EnterAndAActivateTheFocusedButtonAndARingShowsIt) {
  idle();
  tap(Control::FocusNext);
  tap(Control::Activate);
  EXPECT_EQ(pings(topLeft), 1);
  tap(Control::Primary);  // A goes to the focused button, not to the bow
  EXPECT_EQ(pings(topLeft), 2);
  EXPECT_FALSE(pointer.held());

  std::vector<render::UiDraw> draws;
  focus.appendDraw(draws);
  ASSERT_EQ(draws.size(), 4u);
  // The ring lies around the button (120x60 at 200 px left of, 150 px above the centre).
  float left = 1e9f, right = -1e9f, low = 1e9f, high = -1e9f;
  for (const auto& d : draws) {
    const auto& r = std::get<render::UiImage>(d).rect;
    left = std::min(left, r.x);
    right = std::max(right, r.x + r.width);
    low = std::min(low, r.y);
    high = std::max(high, r.y + r.height);
  }
  EXPECT_LT(left, 640 - 200 - 60);
  EXPECT_GT(right, 640 - 200 + 60);
  EXPECT_LT(low, 360 + 150 - 30);
  EXPECT_GT(high, 360 + 150 + 30);
}

TEST_F(FocusFixture, ButtonsUnderACoveringPageCannotHoldTheFocus) {
  idle();
  tap(Control::FocusNext);
  ASSERT_EQ(focus.focused(), topLeft);
  // A page over the whole screen, with one button of its own.
  SceneObject* page = makeCanvas("Page", 5);
  SceneObject* cover = box("Cover", page, {{0, 0}, {0, 0}, {0, 0}, {1, 1}});
  cover->addComponent<ui::Image>()->hitTarget = true;
  Button* ok = button("Ok", page, {{200, 80}, {0, 0}});
  idle();
  EXPECT_EQ(focus.focused(), nullptr);  // its button went under the page
  for (int i = 0; i < 3; ++i) {
    tap(Control::FocusNext);
    EXPECT_EQ(focus.focused(), ok);
  }
  tap(Control::Activate);
  EXPECT_EQ(pings(ok), 1);
  EXPECT_EQ(pings(topLeft), 0);
}

TEST_F(FocusFixture, APressOfThePointerDropsTheFocusSoTheNextADraws) {
  idle();
  tap(Control::FocusNext);
  ASSERT_NE(focus.focused(), nullptr);
  press(at({0, 0}));
  release(at({0, 0}));
  EXPECT_EQ(focus.focused(), nullptr);
  controls.push(Control::Primary, true);
  idle();
  EXPECT_TRUE(pointer.down());
  EXPECT_EQ(pings(topLeft), 0);
}

}  // namespace uitest
