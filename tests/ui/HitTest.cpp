// What a tap reaches: the topmost element that takes taps, across canvases by sort order and
// tree order, skipping inactive objects and labels, blocked by covers and greyed buttons.
#include <gtest/gtest.h>

#include "tests/ui/UiFixture.h"

using namespace uitest;

namespace {

class UiHits : public UiFixture {
 protected:
  UiHits() {
    // "Top" sorts above the default canvas; "Topmost" ties with it and comes later in the
    // tree, so it is on top of both. "Off" would be on top of all, but its canvas is disabled.
    SceneObject* top = makeCanvas("Top", 5);
    SceneObject* topmost = makeCanvas("Topmost", 5);

    button("Back", canvas, {{400, 400}});
    button("Front", canvas, {{100, 100}});
    SceneObject* label = box("Label", canvas, {{200, 40}, {0, 150}});
    label->addComponent<Text>()->text = "Play";

    SceneObject* hidden = box("Hidden", canvas, {{400, 400}});
    button("InHidden", hidden, {{50, 50}, {-150, 0}});
    hidden->setActive(false);

    button("UnderGreyed", canvas, {{100, 100}, {300, 0}});
    button("Greyed", canvas, {{100, 100}, {300, 0}})->interactable = false;

    SceneObject* panel = box("Panel", canvas, {{200, 200}, {-450, 200}});
    panel->addComponent<ui::Image>();
    button("Child", panel, {{50, 50}});

    button("Overlay", top, {{100, 100}, {0, -180}});
    button("OverlayOnTop", topmost, {{100, 100}, {0, -180}});

    SceneObject* disabledCanvas = makeCanvas("Off", 9);
    button("OnDisabledCanvas", disabledCanvas, {{100, 100}, {150, 0}});
    disabledCanvas->getComponent<Canvas>()->setEnabled(false);
  }
};

}  // namespace

TEST_F(UiHits, TheTopmostElementUnderThePointDecides) {
  const struct {
    glm::vec2 fromCentre;
    const char* object;  // "" when nothing takes the tap
    const char* target;  // "" when the tap reaches no button
  } cases[] = {
      {{0, 0}, "Front", "Front"},                   // later sibling over earlier
      {{150, 0}, "Back", "Back"},                   // outside Front; "Off" is disabled
      {{0, 150}, "Back", "Back"},                   // a label lets the tap through
      {{-150, 0}, "Back", "Back"},                  // the button under an inactive parent
      {{300, 0}, "Greyed", ""},                     // greyed button covers the one below
      {{-450, 200}, "Child", "Child"},              // a button on a panel
      {{-450 + 80, 200 + 80}, "Panel", ""},         // the panel itself only covers
      {{0, -180}, "OverlayOnTop", "OverlayOnTop"},  // same sort order: later canvas on top
      {{-600, -320}, "", ""},                       // nothing there
  };
  for (const auto& c : cases) {
    const Hit hit = ui.hitTest(at(c.fromCentre));
    const std::string where =
        std::to_string(int(c.fromCentre.x)) + "," + std::to_string(int(c.fromCentre.y));
    EXPECT_EQ(hit.object ? hit.object->name() : "", c.object) << where;
    EXPECT_EQ(hit.target ? hit.target->object().name() : "", c.target) << where;
  }
}

TEST_F(UiHits, ASortOrderAboveTheRestWinsWhateverTheTreeOrder) {
  world.find("Topmost")->setActive(false);
  EXPECT_EQ(ui.hitTest(at({0, -180})).object->name(), "Overlay");
  world.find("Top")->getComponent<Canvas>()->sortOrder = -1;
  EXPECT_EQ(ui.hitTest(at({0, -180})).object->name(), "Back");
}

TEST_F(UiHits, AScaledDownElementTakesTapsOnlyWhereItIsDrawn) {
  // The pop-in of a page's items starts from scale 0.
  world.find("Front")->transform().setLocalScale({0, 0, 1});
  EXPECT_EQ(ui.hitTest(at({0, 0})).object->name(), "Back");
  world.find("Front")->transform().setLocalScale({2, 2, 1});
  EXPECT_EQ(ui.hitTest(at({90, 0})).object->name(), "Front");
}
