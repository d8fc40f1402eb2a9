// Anchors, pivots and scaling by height: where boxes land on 1280x720, 1920x1080 and 800x600,
// whether they are built at that size or the screen changes under them, and that a UI
// element's world position is its position in screen pixels.
#include <gtest/gtest.h>

#include "engine/tween/Tween.h"
#include "tests/ui/UiFixture.h"

using namespace uitest;

namespace {

// Checks layout arithmetic by placing boxes on a canvas and comparing their pixel rectangles, or
// the world positions of their transforms, with numbers worked out beforehand. Boxes are described
// in reference units for a screen 720 high, while results are in screen pixels with y growing
// upwards from the bottom edge. The default screen is 1280x720, where the two units agree, so the
// tests change the size to bring the scale into play. Later tests move elements through their
// transform, directly or by a tween, and check that layout and transform still agree.
struct LayoutCase {
  const char* name;
  glm::vec2 screen;
  Box box;
  PixelRect expected;
};

const Box kCentred{{200, 100}, {0, 0}};
// Anchored and pivoted at the top right, so the offset is a margin from that corner. At 1920x1080
// the scale is 1.5: the right edge is 1920 - 15 = 1905 and x is 1905 - 300 = 1605.
const Box kTopRight{{200, 100}, {-10, -10}, {1, 1}, {1, 1}, {1, 1}};
// With the anchors apart, size is added to the span between them, so zero means exactly as large
// as the parent.
const Box kFill{{0, 0}, {0, 0}, {0, 0}, {1, 1}};
// The negative width leaves 20 units free on each side. At 800x600 the canvas is 960 wide, so the
// bar is 920 units, or 766.667 px.
const Box kBottomBar{{-40, 80}, {0, 20}, {0, 0}, {1, 0}, {0.5f, 0}};
const Box kBottomLeft{{100, 50}, {10, 10}, {0, 0}, {0, 0}, {0, 0}};

// Worked by hand: scale = height / 720, canvas width = screen width / scale (1280, 1280, 960).
const LayoutCase kCases[] = {
    {"centred 720", {1280, 720}, kCentred, {540, 310, 200, 100}},
    {"centred 1080", {1920, 1080}, kCentred, {810, 465, 300, 150}},
    {"centred 600", {800, 600}, kCentred, {316.667f, 258.333f, 166.667f, 83.333f}},
    {"top-right 720", {1280, 720}, kTopRight, {1070, 610, 200, 100}},
    {"top-right 1080", {1920, 1080}, kTopRight, {1605, 915, 300, 150}},
    {"top-right 600", {800, 600}, kTopRight, {625, 508.333f, 166.667f, 83.333f}},
    {"fill 720", {1280, 720}, kFill, {0, 0, 1280, 720}},
    {"fill 1080", {1920, 1080}, kFill, {0, 0, 1920, 1080}},
    {"fill 600", {800, 600}, kFill, {0, 0, 800, 600}},
    {"bottom bar 720", {1280, 720}, kBottomBar, {20, 20, 1240, 80}},
    {"bottom bar 1080", {1920, 1080}, kBottomBar, {30, 30, 1860, 120}},
    {"bottom bar 600", {800, 600}, kBottomBar, {16.667f, 16.667f, 766.667f, 66.667f}},
    {"bottom-left 720", {1280, 720}, kBottomLeft, {10, 10, 100, 50}},
    {"bottom-left 1080", {1920, 1080}, kBottomLeft, {15, 15, 150, 75}},
    {"bottom-left 600", {800, 600}, kBottomLeft, {8.333f, 8.333f, 83.333f, 41.667f}},
};

// The tolerance covers expected values written to three decimals, such as 316.667.
void expectRect(const PixelRect& got, const PixelRect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 0.01f) << what;
  EXPECT_NEAR(got.y, want.y, 0.01f) << what;
  EXPECT_NEAR(got.width, want.width, 0.01f) << what;
  EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

using UiLayout = UiFixture;

}  // namespace

TEST_F(UiLayout, BoxesLandWhereTheirAnchorsSayBuiltAtSizeOrResized) {
  for (const LayoutCase& c : kCases) {
    ui.setScreenSize(c.screen);
    SceneObject* built = box(std::string("built ") + c.name, canvas, c.box);
    expectRect(ui.screenRect(*built), c.expected, std::string(c.name) + ", built at size");

    // Back to the reference size first, so the second box is laid out there and has to follow the
    // change to c.screen.
    ui.setScreenSize({1280, 720});
    SceneObject* resized = box(std::string("resized ") + c.name, canvas, c.box);
    ui.setScreenSize(c.screen);
    expectRect(ui.screenRect(*resized), c.expected, std::string(c.name) + ", screen resized");
  }
}

TEST_F(UiLayout, NestedBoxFollowsItsParentsCorner) {
  const struct {
    glm::vec2 screen;
    PixelRect expected;
  } cases[] = {
      {{1280, 720}, {445, 455, 50, 50}},
      {{1920, 1080}, {667.5f, 682.5f, 75, 75}},
      {{800, 600}, {237.5f, 379.167f, 41.667f, 41.667f}},
  };
  SceneObject* panel = box("Panel", canvas, {{400, 300}});
  // Hangs from the panel's top left corner. At 1280x720 that corner is (440, 510), so the box has
  // its left edge at 445 and its top at 505, which puts y at 455.
  SceneObject* corner = box("Corner", panel, {{50, 50}, {5, -5}, {0, 1}, {0, 1}, {0, 1}});
  // The same two boxes go through all the sizes, so each case also tests a resize.
  for (const auto& c : cases) {
    ui.setScreenSize(c.screen);
    expectRect(ui.screenRect(*corner), c.expected, std::to_string(int(c.screen.x)));
  }
}

TEST_F(UiLayout, AnElementsWorldPositionIsItsScreenPixelPosition) {
  for (glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(1920, 1080), glm::vec2(800, 600)}) {
    ui.setScreenSize(screen);
    SceneObject* popup = box("Popup", canvas, {{200, 80}});
    // The score pop-up: set in local reference pixels, then moved by its world y.
    popup->transform().setLocalPosition({7, 173, 0});
    const float s = screen.y / 720.0f;
    const glm::vec3 pos = popup->transform().position();
    EXPECT_NEAR(pos.x, screen.x / 2 + 7 * s, 1e-3f);
    EXPECT_NEAR(pos.y, screen.y / 2 + 173 * s, 1e-3f);
    PixelRect r = ui.screenRect(*popup);
    EXPECT_NEAR(r.y + r.height / 2, pos.y, 1e-3f) << "the pivot is drawn at the world y";

    // World y places the pivot, here the middle of a box 80 units high, so the bottom edge lies 40
    // * s lower.
    popup->transform().setPosition({pos.x, screen.y + 100, 0});
    r = ui.screenRect(*popup);
    EXPECT_NEAR(r.y, screen.y + 100 - 40 * s, 1e-3f) << "dropped in from above the top edge";
    popup->destroy();
    world.flushEndOfFrame();
  }
}

TEST_F(UiLayout, MovedElementsKeepTheirOffsetWhenTheScreenChanges) {
  SceneObject* badge = box("Badge", canvas, {{100, 100}, {-60, -60}, {1, 1}, {1, 1}, {1, 1}});
  // A tween moved it 30 px left of where the layout put it.
  badge->transform().setLocalPosition(badge->transform().localPosition() - glm::vec3(30, 0, 0));
  ui.setScreenSize({800, 600});
  // The move is kept in reference units: -60 - 30 = -90. At 800x600 that is 75 px, which puts the
  // right edge at 725.
  EXPECT_NEAR(badge->getComponent<RectBox>()->anchoredOffset().x, -90, 1e-3f);
  const PixelRect r = ui.screenRect(*badge);
  EXPECT_NEAR(r.x + r.width, 800 - 90 * (600.0f / 720.0f), 0.01f);
}

TEST_F(UiLayout, AScreenSizeThatIsNotPositiveIsRefusedWithAWarning) {
  log::Capture cap;
  // One bad axis refuses the whole size, so the good width is not taken either. A height of zero
  // would make the scale zero, and the canvas width is divided by it.
  ui.setScreenSize({1920, 0});
  EXPECT_TRUE(cap.contains(log::Level::Warning, "screen size"));
  EXPECT_EQ(ui.screenSize(), glm::vec2(1280, 720));
}

TEST_F(UiLayout, TheScorePopUpDropsInFromAboveTheScreenByItsWorldY) {
  ui.setScreenSize({1920, 1080});
  SceneObject* popup = box("DisplayScore", canvas, {{200, 80}});
  popup->transform().setLocalPosition({7, 173, 0});
  // Read before the tween is made, because the tween moves the popup to its starting point at
  // once.
  const float restY = popup->transform().position().y;
  EXPECT_NEAR(restY, 540 + 173 * 1.5f, 1e-3f);

  // With from() the given y is the start and the present place the end. The pivot starts at 1180
  // and the box is 120 px high, so its bottom edge is at 1120, above the 1080 px screen.
  tween::moveY(popup, ui.screenSize().y + 100, 0.25f).from().ease("out-elastic");
  EXPECT_GT(ui.screenRect(*popup).y, 1080) << "it starts wholly above the top edge";
  // These frames must outlast the 0.25 s tween, so a shorter kFrame would need more of them.
  for (int i = 0; i < 20; ++i) idle();
  // Adding 60, half the scaled height, goes from the bottom edge back to the pivot.
  EXPECT_NEAR(ui.screenRect(*popup).y + 60, restY, 1e-2f) << "and settles where it was put";
}
