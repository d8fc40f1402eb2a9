// How the renderer draws a UI view: its scene inside its rectangle only, over the level even
// where the level's geometry is nearer (its depth is its own), in the UI's order, and without
// changing anything else the frame draws.
#include <gtest/gtest.h>

#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/log/Log.h"
#include "engine/render/CanvasMapping.h"
#include "platform/render/Quality.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "tests/support/OffscreenUi.h"

namespace {

using namespace engine::render;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

glm::ivec3 at(const engine::Picture& image, int x, int y) {  // origin bottom-left
  const std::uint8_t* p = &image.rgba[(std::size_t(image.height - 1 - y) * image.width + x) * 4];
  return {p[0], p[1], p[2]};
}

bool near(glm::ivec3 got, glm::ivec3 want, int tolerance = 4) {
  const glm::ivec3 d = glm::abs(got - want);
  return d.x <= tolerance && d.y <= tolerance && d.z <= tolerance;
}

class ViewRender : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setConsole(engine::log::Console::Off);
    screen_ = std::make_unique<testing_support::OffscreenUi>(kWidth, kHeight);
    if (!screen_->hasWindow()) GTEST_SKIP() << "no GL context here: " << screen_->error;
    ASSERT_TRUE(screen_->ok()) << screen_->error;
  }

  // Lit straight on, so a face turned to the camera shows exactly its own colour.
  static void lightHead(FrameData& f) {
    f.light.direction = {0, 0, 1};
    f.light.color = glm::vec3(0.6f);
    f.light.ambient = glm::vec3(0.4f);
  }

  MeshDraw box(glm::vec3 at, glm::vec4 colour, float size) {
    return {meshes_.add(MeshDesc::box(glm::vec3(size))), glm::translate(glm::mat4(1), at), colour,
            nullptr};
  }

  // The level: grey sky and a green wall right in front of its camera, filling the screen.
  FrameData level() {
    FrameData f;
    lightHead(f);
    f.camera.clearColor = {0.5f, 0.5f, 0.5f, 1};
    f.meshes.push_back(box({0, 0, 1}, {0, 1, 0, 1}, 1.5f));
    return f;
  }

  // A red box seen from 5 m by the view's own camera.
  FrameData figureScene(glm::vec4 clear = {0, 0, 0, 0}) {
    FrameData v;
    lightHead(v);
    v.camera.position = {0, 0, -5};
    v.camera.clearColor = clear;
    v.meshes.push_back(box({0, 0, 0}, {1, 0, 0, 1}, 1.0f));
    return v;
  }

  static UiImage panel(Rect r, glm::vec4 colour) {
    UiImage i;
    i.rect = r;
    i.color = colour;
    return i;
  }

  // Canvas rect -> the pixel at its centre, and one just outside its right edge.
  glm::ivec2 pixel(glm::vec2 canvas) {
    const glm::vec2 p = CanvasMapping::forViewport({kWidth, kHeight}).toPixels(canvas);
    return {int(p.x), int(p.y)};
  }

  engine::Picture draw(const FrameData& f) {
    screen_->renderer().draw(f, meshes_);
    return screen_->renderer().readPixels();
  }

  std::unique_ptr<testing_support::OffscreenUi> screen_;
  MeshLibrary meshes_;
};

const Rect kRect{500, 260, 280, 200};  // canvas pixels, centred on the screen

TEST_F(ViewRender, TheFigureShowsInsideItsRectangleOverTheNearerLevel) {
  FrameData f = level();
  f.views.push_back(figureScene());
  f.ui.emplace_back(UiView{kRect, 0});
  const engine::Picture image = draw(f);
  const glm::ivec2 centre = pixel({640, 360});
  EXPECT_TRUE(near(at(image, centre.x, centre.y), {255, 0, 0}));
  // Around the box, inside the rectangle, the see-through view leaves the level as it was.
  const glm::ivec2 side = pixel({kRect.x + 10, kRect.y + 10});
  EXPECT_TRUE(near(at(image, side.x, side.y), {0, 255, 0}));
  // A wider lens of the view would reach past the rectangle; the rectangle clips it.
  FrameData wide = f;
  wide.views[0].meshes[0] = box({0, 0, 0}, {1, 0, 0, 1}, 8.0f);
  const engine::Picture clipped = draw(wide);
  const glm::ivec2 out = pixel({kRect.x + kRect.width + 4, 360});
  const glm::ivec2 in = pixel({kRect.x + kRect.width - 4, 360});
  EXPECT_TRUE(near(at(clipped, out.x, out.y), {0, 255, 0}));
  EXPECT_TRUE(near(at(clipped, in.x, in.y), {255, 0, 0}));
}

TEST_F(ViewRender, AnOpaqueClearColourFillsTheRectangleInTheUisOrder) {
  FrameData f = level();
  f.views.push_back(figureScene({0, 0, 1, 1}));
  f.ui.emplace_back(panel({0, 0, 1280, 720}, {1, 1, 0, 1}));  // under the view
  f.ui.emplace_back(UiView{kRect, 0});
  f.ui.emplace_back(panel({kRect.x, kRect.y, 40, 40}, {1, 0, 1, 1}));  // over it
  const engine::Picture image = draw(f);
  const glm::ivec2 fill = pixel({kRect.x + kRect.width - 10, kRect.y + 10});
  const glm::ivec2 over = pixel({kRect.x + 20, kRect.y + 20});
  const glm::ivec2 page = pixel({100, 100});
  const glm::ivec2 centre = pixel({640, 360});
  EXPECT_TRUE(near(at(image, fill.x, fill.y), {0, 0, 255}));
  EXPECT_TRUE(near(at(image, over.x, over.y), {255, 0, 255}));
  EXPECT_TRUE(near(at(image, page.x, page.y), {255, 255, 0}));
  EXPECT_TRUE(near(at(image, centre.x, centre.y), {255, 0, 0}));
}

TEST_F(ViewRender, PagesDrawTheSameWithAnEmptyOrBrokenViewAsWithout) {
  FrameData page = level();
  page.ui.emplace_back(panel({300, 200, 680, 320}, {0.9f, 0.6f, 0.2f, 0.8f}));
  page.ui.emplace_back(panel({360, 250, 200, 100}, {0.2f, 0.3f, 0.9f, 1}));

  const Rect inBetween{400, 220, 300, 200};
  const Rect offScreen{1200, -100, 400, 300};
  struct Case {
    const char* name;
    Rect rect;
    int view;
  };
  const Case cases[] = {{"empty scene", inBetween, 0},
                        {"no such view", inBetween, 3},
                        {"partly off the screen", offScreen, 0},
                        {"zero size", {640, 360, 0, 0}, 0}};
  using platform::AntiAliasing;
  for (const platform::Quality& q :
       {platform::Quality{}, platform::Quality{AntiAliasing::EdgeFilter, 0, 1.0f},
        platform::Quality{AntiAliasing::Msaa, 4, 1.0f}}) {
    SCOPED_TRACE(platform::describeAntiAliasing(q));
    screen_->renderer().setQuality(q);
    const engine::Picture plainAtQuality = draw(page);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      FrameData f = page;
      FrameData empty;
      empty.camera.clearColor = {0, 0, 0, 0};
      f.views.push_back(empty);
      f.ui.insert(f.ui.begin() + 1, UiView{c.rect, c.view});
      const engine::Picture image = draw(f);
      EXPECT_EQ(image.rgba, plainAtQuality.rgba);
    }
  }
}

// A page's figure gets the level's anti-aliasing: drawn plain, the slanted edge of a turned box
// has only box and page pixels; filtered or multisampled it has blends of the two, and the page
// around the figures stays exactly as it was. Two views on one page each show their own scene.
TEST_F(ViewRender, AFiguresEdgesAreSmoothedLikeTheLevels) {
  using platform::AntiAliasing;
  FrameData page = level();
  page.ui.emplace_back(panel({0, 0, 1280, 720}, {1, 1, 0, 1}));
  const engine::Picture bare = draw(page);
  FrameData f = page;
  FrameData turned = figureScene();
  turned.meshes[0] = box({0, 0, 0}, {1, 0, 0, 1}, 2.5f);
  turned.meshes[0].world = glm::rotate(glm::mat4(1), 0.4f, glm::vec3(0, 0, 1));
  FrameData blue = figureScene();
  blue.meshes[0] = box({0, 0, 0}, {0, 0, 1, 1}, 2.5f);
  f.views = {turned, blue};
  const Rect second{100, 260, 280, 200};
  f.ui.emplace_back(UiView{kRect, 0});
  f.ui.emplace_back(UiView{second, 1});
  auto inside = [&](const Rect& r, int x, int y) {
    const glm::ivec2 lo = pixel({r.x, r.y}), hi = pixel({r.x + r.width, r.y + r.height});
    return x >= lo.x && x < hi.x && y >= lo.y && y < hi.y;
  };
  struct Case {
    platform::Quality quality;
    bool smooth;
  };
  const Case cases[] = {{{AntiAliasing::Off, 0, 1.0f}, false},
                        {{AntiAliasing::EdgeFilter, 0, 1.0f}, true},
                        {{AntiAliasing::Msaa, 4, 1.0f}, true},
                        {{AntiAliasing::EdgeFilter, 0, 0.5f}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::describeAntiAliasing(c.quality));
    screen_->renderer().setQuality(c.quality);
    const engine::Picture image = draw(f);
    int blends = 0, figure = 0, pageChanged = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const glm::ivec3 got = at(image, x, y);
        if (inside(second, x, y)) continue;
        if (!inside(kRect, x, y)) {
          pageChanged += got != at(bare, x, y);
        } else if (near(got, {255, 0, 0}, 8)) {
          ++figure;
        } else if (!near(got, {255, 255, 0}, 8)) {
          ++blends;
        }
      }
    }
    EXPECT_EQ(pageChanged, 0) << "a view drew outside its rectangle";
    EXPECT_GT(figure, 2500) << "the box is some 55 pixels across";
    if (c.smooth)
      EXPECT_GT(blends, 100) << "the box's outline is some 230 pixels long";
    else
      EXPECT_EQ(blends, 0);
    // Beside the box, inside the rectangle, the page shows through untouched.
    const glm::ivec2 corner = pixel({kRect.x + 6, kRect.y + 6});
    EXPECT_EQ(at(image, corner.x, corner.y), at(bare, corner.x, corner.y));
    const glm::ivec2 centre = pixel({second.x + second.width / 2, second.y + second.height / 2});
    EXPECT_TRUE(near(at(image, centre.x, centre.y), {0, 0, 255})) << "the second view's own box";
  }
}

// A target frames stop drawing into is kept a few frames, then freed, and made again when wanted:
// the level's under a page's dark veil (the level is then drawn plainly), a figure's once its
// page has gone. The picture after that is the one before.
TEST_F(ViewRender, TargetsFramesStopUsingAreFreedAfterAWhileAndMadeAgain) {
  screen_->renderer().setQuality({platform::AntiAliasing::EdgeFilter, 0, 1.0f});
  const FrameData play = level();
  FrameData page = level();
  page.ui.push_back(panel({0, 0, 1280, 720}, {0, 0, 0, 0.69f}));
  page.views.push_back(figureScene());
  page.ui.emplace_back(UiView{kRect, 0});
  auto bytes = [&] { return screen_->renderer().stats().targetBytes; };
  auto drawFrames = [&](const FrameData& f, int n) {
    for (int i = 0; i < n; ++i) screen_->renderer().draw(f, meshes_);
  };
  const std::size_t level = std::size_t(kWidth) * kHeight * 8;  // colour and depth

  const engine::Picture before = draw(play);
  EXPECT_EQ(bytes(), level);
  drawFrames(page, 3);
  const std::size_t figure = bytes() - level;
  EXPECT_GT(figure, 0u);
  EXPECT_LT(figure, level);
  EXPECT_EQ(bytes(), level + figure) << "a veil may soon lift again";
  drawFrames(page, 30);
  EXPECT_EQ(bytes(), figure) << "the level's target, unused under the veil";
  drawFrames(play, 3);
  EXPECT_EQ(bytes(), level + figure);
  drawFrames(play, 30);
  EXPECT_EQ(bytes(), level) << "the figure's, its page gone";
  EXPECT_EQ(draw(play).rgba, before.rgba);

  screen_->renderer().setQuality({});
  draw(play);
  EXPECT_EQ(bytes(), 0u) << "drawn straight into the window";
}

}  // namespace
