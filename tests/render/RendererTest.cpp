// Real drawing through Mesa (SDL_VIDEODRIVER=offscreen, or x11 under xvfb-run): colours and
// placement of meshes, fog, culling, blending, batching, textures, UI images and text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include <SDL2/SDL.h>
#include <stb/stb_image.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/log/Log.h"
#include "engine/render/CameraMath.h"
#include "engine/render/CanvasMapping.h"
#include "engine/render/Icons.h"
#include "engine/ui/Skin.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "tests/support/TempDir.h"

using namespace engine::render;
using platform::Renderer;
using platform::RendererOptions;
using platform::Window;
using platform::WindowOptions;

namespace {

// Draws small frames through a real window and renderer, reads the pixels back and compares
// colours at chosen points. The fixture owns the window, renderer and mesh library; a test fills a
// FrameData, usually starting from scene(), and passes it to draw(). Expected points come from the
// same camera and canvas mappings the engine offers, so a check names a world or canvas position
// and not a pixel. Counters in the renderer's stats and captured log lines cover what pixels can't
// show, such as batching, uploads and warnings.
constexpr int kWidth = 640;
// With the width this is 16:9 and half the 1280x720 canvas on each axis, so canvas point (300,
// 350) is pixel (150, 175).
constexpr int kHeight = 360;
const glm::vec4 kSky{0.1f, 0.2f, 0.9f, 1.0f};
// kSky as bytes, rounded: 0.1 * 255 = 25.5 gives 26, 0.2 gives 51 and 0.9 gives 230.
const glm::ivec3 kSkyBytes{26, 51, 230};

// Reads a colour by a position with y going up. An invalid picture gives -1 in each channel, a
// value no real pixel has; a position outside the picture reads the nearest edge pixel.
glm::ivec3 at(const engine::Picture& image, glm::vec2 bottomLeftPixel) {
  if (!image.valid()) return glm::ivec3(-1);
  int x = std::clamp(int(bottomLeftPixel.x), 0, image.width - 1);
  // Picture rows start at the top, so y is flipped: in a 360-row picture, y 2 reads row 357.
  int y = std::clamp(image.height - 1 - int(bottomLeftPixel.y), 0, image.height - 1);
  const std::uint8_t* p = &image.rgba[(std::size_t(y) * image.width + x) * 4];
  return {p[0], p[1], p[2]};
}

// Compares each channel by itself; the default tolerance absorbs rounding in the shaders and the
// 8-bit target.
bool near(glm::ivec3 got, glm::ivec3 want, int tolerance = 3) {
  glm::ivec3 d = glm::abs(got - want);
  return d.x <= tolerance && d.y <= tolerance && d.z <= tolerance;
}

std::string str(glm::ivec3 c) {
  return "(" + std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z) + ")";
}

engine::PicturePtr solid(int w, int h, glm::u8vec4 colour) {
  auto image = std::make_shared<engine::Picture>();
  image->width = w;
  image->height = h;
  for (int i = 0; i < w * h; ++i)
    image->rgba.insert(image->rgba.end(), {colour.r, colour.g, colour.b, colour.a});
  return image;
}

// Top-left red, top-right green, bottom-left blue, bottom-right white.
engine::PicturePtr quadrants() {
  auto image = std::make_shared<engine::Picture>();
  image->width = image->height = 2;
  // Two rows of two RGBA pixels, top row first, the same order at() relies on.
  image->rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  return image;
}

// The scale applies first and the move second, so the mesh grows about its own origin and the
// position is not scaled.
glm::mat4 placed(glm::vec3 position, glm::vec3 scale = glm::vec3(1)) {
  return glm::scale(glm::translate(glm::mat4(1), position), scale);
}

// A camera at the origin looking along +z, with light travelling along +z so a face turned to
// the camera is lit at exactly its own colour.
FrameData scene() {
  FrameData f;
  f.camera.clearColor = kSky;
  f.light.direction = {0, 0, 1};
  // Light and ambient add up to 1, so a fully lit face shows its own colour. A face turned from
  // the light keeps only the 0.4: red 255 becomes 102.
  f.light.color = glm::vec3(0.6f);
  f.light.ambient = glm::vec3(0.4f);
  return f;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setConsole(engine::log::Console::Off);
    // Tests choose the driver before SDL starts video; xvfb runs ask for x11 instead.
    const char* driver = std::getenv("FLETCH_TEST_VIDEO_DRIVER");
    // The final 1 overwrites a value inherited from the shell. An empty test variable counts as
    // unset.
    setenv("SDL_VIDEODRIVER", driver && *driver ? driver : "offscreen", 1);
    WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.vsync = false;
    // No multisampling in the window, so edges stay hard and pixel counts are predictable.
    options.msaaSamples = 0;
    std::string error;
    window_ = Window::create(options, &error);
    if (!window_) GTEST_SKIP() << "no GL context here: " << error;
    // Catches a run that silently ended up on another driver than the one asked for.
    EXPECT_EQ(window_->videoDriver(), driver && *driver ? driver : "offscreen");
    renderer_ = Renderer::create(*window_, {}, &error);
    ASSERT_TRUE(renderer_) << error;
  }
  // The renderer goes first, because its GL objects belong to the window's context. This also runs
  // after a skipped or failed SetUp, where resetting an empty pointer does nothing.
  void TearDown() override {
    renderer_.reset();
    window_.reset();
  }

  // The overdraw view counts shaded fragments instead of drawing colours.
  void useOverdrawView() {
    RendererOptions options;
    options.overdrawView = true;
    std::string error;
    renderer_.reset();
    renderer_ = Renderer::create(*window_, options, &error);
    ASSERT_TRUE(renderer_) << error;
  }
  engine::Picture draw(const FrameData& frame) {
    renderer_->draw(frame, meshes_);
    return renderer_->readPixels();
  }
  glm::vec2 pixelOf(const FrameData& frame, glm::vec3 world) {
    return *worldToPixel(frame.camera, world, {kWidth, kHeight});
  }
  glm::vec2 canvasPixel(glm::vec2 canvas) {
    return CanvasMapping::forViewport({kWidth, kHeight}).toPixels(canvas);
  }
  MeshDraw box(glm::vec3 position, glm::vec4 colour = {1, 0, 0, 1}, float size = 2) {
    return {meshes_.add(MeshDesc::box(glm::vec3(size))), placed(position), colour, nullptr};
  }

  // Declared before the renderer so that member destruction, which runs in reverse, also ends with
  // the window.
  std::unique_ptr<Window> window_;
  std::unique_ptr<Renderer> renderer_;
  MeshLibrary meshes_;
};

TEST_F(RenderTest, RedBoxOnBlueSkyLandsWhereTheCameraLooks) {
  const glm::vec3 placements[] = {{0, 0, 10}, {4, 0, 12}, {-4, 0, 12}, {0, 2.5f, 12}};
  for (glm::vec3 p : placements) {
    // Packs x and y into one number for the failure message: the box at (4, 0) shows as 400.
    SCOPED_TRACE(p.x * 100 + p.y);
    FrameData f = scene();
    f.meshes.push_back(box(p));
    engine::Picture image = draw(f);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    glm::ivec3 centre = at(image, pixelOf(f, p));
    EXPECT_TRUE(near(centre, {255, 0, 0})) << str(centre);
    // Mirrored through the view axis there is only sky: x is right, y is up.
    glm::ivec3 opposite = at(image, pixelOf(f, {-p.x, -p.y, p.z}));
    // The centred box is its own mirror image, so there is no sky to expect.
    if (p.x != 0 || p.y != 0) {
      EXPECT_TRUE(near(opposite, kSkyBytes)) << str(opposite);
    }
    EXPECT_TRUE(near(at(image, {2, 2}), kSkyBytes));
    EXPECT_TRUE(near(at(image, {kWidth - 3, kHeight - 3}), kSkyBytes));
  }
}

TEST_F(RenderTest, FogPullsFarObjectsTowardTheFogColour) {
  FrameData f = scene();
  // Fog starts at 10 and is full at 110. At 60 the share is (60 - 10) / (110 - 10) = 0.5.
  f.fog = {false, {0.5f, 0.5f, 0.5f}, 10, 110};
  f.meshes.push_back(box({-3, 0, 61}));  // front face 60 m away: about half fogged
  f.meshes.push_back(box({3, 0, 300}, {1, 0, 0, 1}, 20));  // past the end: all fog
  // Both points lie on front faces: 61 less half of 2, and 300 less half of 20.
  glm::vec2 mid = pixelOf(f, {-3, 0, 60}), far = pixelOf(f, {3, 0, 290});

  // The first picture, without fog, proves that both points show plain red, so the later change
  // comes from the fog alone.
  engine::Picture clear = draw(f);
  EXPECT_TRUE(near(at(clear, mid), {255, 0, 0})) << str(at(clear, mid));
  EXPECT_TRUE(near(at(clear, far), {255, 0, 0})) << str(at(clear, far));

  f.fog.enabled = true;
  engine::Picture fogged = draw(f);
  glm::ivec3 m = at(fogged, mid);
  // Half red and half grey: 127.5 + 64 = 191.5. Green has only the fog's half, 64.
  EXPECT_NEAR(m.r, 255 * 0.5 + 128 * 0.5, 6) << str(m);
  EXPECT_NEAR(m.g, 128 * 0.5, 6) << str(m);
  EXPECT_TRUE(near(at(fogged, far), {128, 128, 128})) << str(at(fogged, far));
  EXPECT_TRUE(near(at(fogged, {2, 2}), kSkyBytes));  // the sky itself is the clear colour
}

TEST_F(RenderTest, ClosedMeshesShowNoInsideEvenWhenMirrored) {
  // Radius 5 around the origin puts the camera inside the sphere in the first frame below.
  MeshId sphere = meshes_.add(MeshDesc::sphere(5, 16));
  // A scale of -1 on one axis reverses the winding on screen. Unless culling allows for that, the
  // mirrored sphere would show its inside and lose its outside.
  for (glm::vec3 scale : {glm::vec3(1), glm::vec3(-1, 1, 1)}) {
    SCOPED_TRACE(scale.x);
    FrameData around = scene();
    around.meshes.push_back({sphere, placed({0, 0, 0}, scale), {1, 0, 0, 1}, nullptr});
    // From inside, only back faces are in view, and they must be culled to leave the sky.
    EXPECT_TRUE(near(at(draw(around), {kWidth / 2, kHeight / 2}), kSkyBytes));

    FrameData ahead = scene();
    ahead.meshes.push_back({sphere, placed({0, 0, 30}, scale), {1, 0, 0, 1}, nullptr});
    EXPECT_TRUE(near(at(draw(ahead), {kWidth / 2, kHeight / 2}), {255, 0, 0}));
  }
}

TEST_F(RenderTest, SeeThroughColoursBlendAndInvisibleOnesVanish) {
  FrameData f = scene();
  f.meshes.push_back(box({-3, 0, 10}, {1, 0, 0, 0.5f}));
  f.meshes.push_back(box({3, 0, 10}, {1, 0, 0, 0.0f}));
  engine::Picture image = draw(f);
  glm::ivec3 half = at(image, pixelOf(f, {-3, 0, 9}));
  // One blend of red over sky gives about (140, 25, 115). If the box's back face were blended too,
  // red would be near 198, so this also shows that hidden faces stay out.
  EXPECT_TRUE(near(half, {(255 + 26) / 2, 51 / 2, 230 / 2})) << str(half);
  EXPECT_TRUE(near(at(image, pixelOf(f, {3, 0, 9})), kSkyBytes));
}

TEST_F(RenderTest, TwoThousandObjectsDrawInOneCallPerMeshAndTexture) {
  auto wood = solid(4, 4, {150, 100, 50, 255});
  // Three kinds taken by i % 3 and two textures by i % 2 meet in all six pairs, because 2 and 3
  // share no factor.
  const MeshId kinds[] = {meshes_.add(MeshDesc::box(glm::vec3(0.5f))),
                          meshes_.add(MeshDesc::sphere(0.3f)),
                          meshes_.add(MeshDesc::cylinder(0.2f, 1))};
  FrameData f = scene();
  for (int i = 0; i < 2000; ++i) {
    // A grid of 40 columns, 10 rows and 5 layers, from z 20 to 40. It must fit the view entirely,
    // or culling would lower the instance count checked below. The colours vary too, and must not
    // split a batch.
    glm::vec3 p(float(i % 40) - 20, float((i / 40) % 10) - 5, 20 + float(i / 400) * 5);
    f.meshes.push_back({kinds[i % 3],
                        placed(p),
                        {0.2f + 0.001f * float(i % 500), 0.6f, 0.3f, 1},
                        i % 2 == 0 ? wood : nullptr});
  }
  draw(f);
  EXPECT_EQ(renderer_->stats().meshInstances, 2000);
  EXPECT_EQ(renderer_->stats().drawCalls, 6);  // 3 meshes x (wood, plain)
}

TEST_F(RenderTest, OffScreenObjectsAreSkippedButOnesReachingInAreDrawn) {
  FrameData f = scene();
  f.meshes.push_back(box({0, 0, -10}));    // behind the camera
  f.meshes.push_back(box({-100, 0, 10}));  // far to the left
  f.meshes.push_back(box({0, 0, 2000}));   // past the far plane
  // At 10 m the view spans x = +-10.26; this box's centre is outside, its right face is not.
  f.meshes.push_back(box({-11, 0, 10}));
  engine::Picture image = draw(f);
  // The three boxes wholly outside are counted as culled and are not among the instances.
  EXPECT_EQ(renderer_->stats().culled, 3);
  EXPECT_EQ(renderer_->stats().meshInstances, 1);
  // What shows is the box's +x side, turned from the light: ambient only.
  EXPECT_TRUE(near(at(image, {1, kHeight / 2}), {102, 0, 0})) << str(at(image, {1, kHeight / 2}));
}

TEST_F(RenderTest, TexturedQuadAndSpriteShowTheImageUpright) {
  // The plane faces +y; turned -90 degrees about x it faces the camera with its top up.
  MeshId plane = meshes_.add(MeshDesc::plane({4, 4}));
  FrameData f = scene();
  // The rightmost transform acts first: the plane is turned about its own centre and then moved
  // into place.
  glm::mat4 world = glm::rotate(glm::translate(glm::mat4(1), {-3, 0, 10}), glm::radians(-90.0f),
                                glm::vec3(1, 0, 0));
  // White leaves the picture's colours unchanged, so the spots can expect them exactly.
  f.meshes.push_back({plane, world, glm::vec4(1), quadrants()});
  f.ui.push_back(UiImage{{800, 200, 400, 400}, glm::vec4(1), quadrants(), 1, {}});
  engine::Picture image = draw(f);

  struct Spot {
    glm::vec2 at;
    glm::ivec3 colour;
  };
  // Each spot is the middle of one quarter. The 4x4 plane at x -3 has quarter centres at -4 and
  // -2, and the 400-wide UI image from x 800 has them at 900 and 1100.
  const Spot spots[] = {
      {pixelOf(f, {-4, 1, 10}), {255, 0, 0}},  {pixelOf(f, {-2, 1, 10}), {0, 255, 0}},
      {pixelOf(f, {-4, -1, 10}), {0, 0, 255}}, {pixelOf(f, {-2, -1, 10}), {255, 255, 255}},
      {canvasPixel({900, 500}), {255, 0, 0}},  {canvasPixel({1100, 500}), {0, 255, 0}},
      {canvasPixel({900, 300}), {0, 0, 255}},  {canvasPixel({1100, 300}), {255, 255, 255}},
  };
  for (const auto& s : spots) {
    EXPECT_TRUE(near(at(image, s.at), s.colour, 6))
        << "at " << s.at.x << "," << s.at.y << " got " << str(at(image, s.at));
  }
}

TEST_F(RenderTest, UiImageFillShowsOnlyItsLeftPart) {
  struct Case {
    float fill;
    float lastFilledX;  // canvas x up to which the bar is white
  };
  // The bar runs from 200 to 1000, so a fill of 0.5 ends at 200 + 0.5 * 800 = 600. A fill that is
  // not a number must act like 0 and draw nothing.
  const Case cases[] = {{0.5f, 600}, {1.0f, 1000}, {0.0f, 200}, {std::nanf(""), 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fill);
    FrameData f = scene();
    f.ui.push_back(UiImage{{200, 200, 800, 200}, glm::vec4(1), nullptr, c.fill, {}});
    engine::Picture image = draw(f);
    // The steps land on 570 and 610, clear of the edge at 600, so no sample depends on how the
    // edge pixel is rounded.
    for (float x = 210; x < 1000; x += 40) {
      glm::ivec3 got = at(image, canvasPixel({x, 300}));
      glm::ivec3 want = x < c.lastFilledX ? glm::ivec3(255) : kSkyBytes;
      EXPECT_TRUE(near(got, want)) << "x " << x << " got " << str(got);
    }
    // The bar spans y 200 to 400; this point and the next lie 50 below and above it.
    EXPECT_TRUE(near(at(image, canvasPixel({400, 150})), kSkyBytes));
    EXPECT_TRUE(near(at(image, canvasPixel({400, 450})), kSkyBytes));
  }
}

TEST_F(RenderTest, SkinnedShapesHaveRoundCornersBordersShadowsAndStars) {
  FrameData f = scene();
  // The points checked below depend on these numbers: corner radius 60, a black border 10 wide and
  // a shadow of 30.
  UiShape box{UiShapeKind::RoundedBox, 60, 10, {0, 0, 0, 1}, 30, 0};
  f.ui.push_back(UiImage{{100, 200, 400, 300}, {1, 0, 0, 1}, nullptr, 1, box});
  UiShape star{UiShapeKind::Star};
  f.ui.push_back(UiImage{{700, 200, 300, 300}, {0, 1, 0, 1}, nullptr, 1, star});
  engine::Picture image = draw(f);
  EXPECT_TRUE(near(at(image, canvasPixel({300, 350})), {255, 0, 0})) << "the fill";
  EXPECT_TRUE(near(at(image, canvasPixel({104, 350})), {0, 0, 0})) << "the border";
  // 3 units in from both sides. The corner's arc is centred at (160, 440), and this point is about
  // 81 from it, beyond the radius of 60.
  EXPECT_TRUE(near(at(image, canvasPixel({103, 497})), kSkyBytes)) << "a rounded-off corner";
  glm::ivec3 shadow = at(image, canvasPixel({300, 190}));
  // 10 units under the box, the sky's blue must be clearly darkened; the exact shade is left open.
  EXPECT_LT(shadow.z, kSkyBytes.z - 20) << "a shadow below: " << str(shadow);
  EXPECT_TRUE(near(at(image, canvasPixel({300, 520})), kSkyBytes, 6)) << "none far above";
  EXPECT_TRUE(near(at(image, canvasPixel({850, 350})), {0, 255, 0})) << "the star's middle";
  // The tip is narrow and its edge is softened, hence the wide tolerance.
  EXPECT_TRUE(near(at(image, canvasPixel({850, 470})), {0, 255, 0}, 30)) << "its top point";
  EXPECT_TRUE(near(at(image, canvasPixel({705, 495})), kSkyBytes)) << "nothing in the corner";
}

// A big panel's flat inside is drawn as a plain quad and only its rim as the shape: the
// picture must be the one the shape gives over the whole panel (a white sprite keeps a panel
// on that path), for gradients, borders, shadows and see-through fills alike.
TEST_F(RenderTest, BigPanelsDrawTheSameWithTheirInsideAsAPlainQuad) {
  const UiShape gradientShadow{UiShapeKind::RoundedBox, 26, 6, {0.9f, 0.7f, 0.3f, 1}, 18, 0.3f};
  const UiShape seeThrough{UiShapeKind::RoundedBox, 14, 2, {0.2f, 0.1f, 0.1f, 0.4f}, 0, 0};
  const UiShape bright{UiShapeKind::RoundedBox, 20, 4, {0, 0, 0, 1}, 6, 0.5f};
  auto panels = [&](engine::PicturePtr sprite) {
    FrameData f = scene();
    f.ui.push_back(UiImage{{0, 0, 1280, 720}, {0, 0, 0, 0.69f}, sprite, 1, {}});
    f.ui.push_back(
        UiImage{{100, 120, 620, 470}, {0.45f, 0.28f, 0.13f, 1}, sprite, 1, gradientShadow});
    f.ui.push_back(UiImage{{160, 300, 540, 50}, {0, 0, 0, 0.25f}, sprite, 1, seeThrough});
    f.ui.push_back(UiImage{{800, 200, 300, 200}, {1, 0.9f, 0.2f, 1}, sprite, 1, bright});
    return draw(f);
  };
  const engine::Picture split = panels(nullptr);
  const engine::Picture whole = panels(solid(1, 1, {255, 255, 255, 255}));
  ASSERT_EQ(split.rgba.size(), whole.rgba.size());
  int worst = 0;
  std::size_t worstAt = 0;
  for (std::size_t i = 0; i < split.rgba.size(); ++i) {
    const int d = std::abs(int(split.rgba[i]) - int(whole.rgba[i]));
    if (d > worst) worst = d, worstAt = i / 4;
  }
  EXPECT_LE(worst, 2) << "at pixel " << worstAt % std::size_t(split.width) << ","
                      << worstAt / std::size_t(split.width);
  EXPECT_TRUE(near(at(split, canvasPixel({410, 355})), at(whole, canvasPixel({410, 355})), 1));
}

TEST_F(RenderTest, TheSkinsMedalsShowTheirMetalAtTheCentre) {
  // Loads the skin file from the content directory set at build time, so these checks follow the
  // real styles.
  auto skin =
      engine::ui::Skin::load(std::filesystem::path(FLETCH_TEST_CONTENT_DIR) / "ui" / "skin.json");
  ASSERT_TRUE(skin);
  struct Case {
    const char* style;
    glm::ivec3 metal;
  };
  // The metal colours are written out here as bytes; changing a medal's fill in the skin means
  // changing them too.
  const Case cases[] = {{"medal-gold", {0xf5, 0xc4, 0x31}},
                        {"medal-silver", {0xd3, 0xd9, 0xdf}},
                        {"medal-bronze", {0xcd, 0x85, 0x45}}};
  FrameData f = scene();
  float x = 200;
  for (const Case& c : cases) {
    const engine::ui::Style* s = skin->find(c.style);
    ASSERT_TRUE(s) << c.style;
    f.ui.push_back(UiImage{{x, 260, 200, 200}, s->fill, nullptr, 1, s->shape});
    // Medals are 200 wide and start 300 apart. The loop that checks them must step x in the same
    // way.
    x += 300;
  }
  engine::Picture image = draw(f);
  x = 200;
  for (const Case& c : cases) {
    glm::ivec3 got = at(image, canvasPixel({x + 100, 360}));
    EXPECT_TRUE(near(got, c.metal, 4)) << c.style << " " << str(got);
    // 4 units in from the square's lower-left corner, where a round medal leaves the sky almost
    // untouched.
    EXPECT_TRUE(near(at(image, canvasPixel({x + 4, 264})), kSkyBytes, 30))
        << c.style << " is round";
    x += 300;
  }
}

// Ink: pixels that differ from the sky, counted inside a canvas rect (and outside it).
struct Ink {
  int inside = 0;
  int outside = 0;
  float meanX = 0;  // canvas x of the ink's centre
};

// Visits every pixel, so any stray mark in the frame counts as outside ink. It works only for
// frames whose background is the plain sky.
Ink inkOf(const engine::Picture& image, const Rect& rect, const CanvasMapping& canvas) {
  Ink ink;
  double sumX = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (near(at(image, {x, y}), kSkyBytes, 8)) continue;
      // The half moves from the pixel's corner to its centre before converting to canvas units.
      glm::vec2 c = canvas.toCanvas({x + 0.5f, y + 0.5f});
      // The margin of 2 canvas units is one window pixel, which forgives a softened edge on the
      // border of the rect.
      bool in = c.x >= rect.x - 2 && c.x <= rect.x + rect.width + 2 && c.y >= rect.y - 2 &&
                c.y <= rect.y + rect.height + 2;
      (in ? ink.inside : ink.outside)++;
      if (in) sumX += c.x;
    }
  }
  // Without ink the mean stays 0 and the division by zero is avoided.
  ink.meanX = ink.inside ? float(sumX / ink.inside) : 0;
  return ink;
}

TEST_F(RenderTest, UiTextInksItsBoxOnlyAndHonoursAlignmentAndWeight) {
  const Rect rect{100, 300, 800, 100};
  const CanvasMapping canvas = CanvasMapping::forViewport({kWidth, kHeight});
  struct Case {
    TextAlign align;
    float minMeanX, maxMeanX;
  };
  // The rect runs from 100 to 900. Centred text must average within 60 of its middle, 500, while
  // left and right text must stay in the outer quarters.
  const Case cases[] = {
      {TextAlign::Left, 100, 300}, {TextAlign::Center, 440, 560}, {TextAlign::Right, 700, 900}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.align));
    FrameData f = scene();
    UiText label;
    label.rect = rect;
    label.text = "Score 1230";
    label.fontSize = 48;
    label.color = {1, 1, 0, 1};
    label.align = c.align;
    f.ui.push_back(label);
    Ink ink = inkOf(draw(f), rect, canvas);
    EXPECT_GT(ink.inside, 300);
    EXPECT_EQ(ink.outside, 0);
    EXPECT_GT(ink.meanX, c.minMeanX);
    EXPECT_LT(ink.meanX, c.maxMeanX);
  }

  FrameData f = scene();
  UiText label;
  label.rect = rect;
  label.text = "Score 1230";
  label.fontSize = 48;
  label.color = {1, 1, 1, 1};
  f.ui.push_back(label);
  // Ink is counted for the same label twice with only the weight changed, so the comparison
  // isolates bold.
  int regular = inkOf(draw(f), rect, canvas).inside;
  std::get<UiText>(f.ui[0]).bold = true;
  int bold = inkOf(draw(f), rect, canvas).inside;
  // Integer arithmetic for at least 10 percent more: 1000 regular pixels would need more than 1100
  // bold ones.
  EXPECT_GT(bold, regular * 11 / 10);
}

// More text sizes in one frame than the renderer keeps atlases for: every label still shows,
// since an atlas the frame has drawn with is not dropped before the frame is drawn.
TEST_F(RenderTest, AFrameOfMoreTextSizesThanAtlasesKeptShowsEveryLabel) {
  const CanvasMapping canvas = CanvasMapping::forViewport({kWidth, kHeight});
  std::vector<int> pixels;
  for (int p = 6; p <= 24; ++p) pixels.push_back(p);
  for (int p : {26, 28, 30, 32, 35}) pixels.push_back(p);
  FrameData f = scene();
  std::vector<Rect> rects;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    UiText label;
    label.rect = {float(i % 4) * 320.0f, float(i / 4) * 120.0f, 320, 120};
    label.text = "Ag";
    label.fontSize = float(pixels[i]) / canvas.scale;
    label.color = {1, 1, 1, 1};
    rects.push_back(label.rect);
    f.ui.push_back(label);
  }
  for (int round = 0; round < 2; ++round) {  // baked in the first frame, kept or not in the next
    SCOPED_TRACE(round);
    const engine::Picture picture = draw(f);
    for (std::size_t i = 0; i < rects.size(); ++i)
      EXPECT_GT(inkOf(picture, rects[i], canvas).inside, 0) << pixels[i] << " px";
  }
}

TEST_F(RenderTest, IconsInkTheirBoxAndDifferByName) {
  const Rect rect{600, 300, 80, 80};
  const CanvasMapping canvas = CanvasMapping::forViewport({kWidth, kHeight});
  // Draws one entry of the icon table as text in the icon font, alone on the sky, so that all ink
  // belongs to it.
  auto drawIcon = [&](std::size_t which) {
    FrameData f = scene();
    UiText icon;
    icon.rect = rect;
    icon.text = engine::render::utf8Of(engine::render::kIconGlyphs[which].codepoint);
    icon.icon = true;
    icon.fontSize = 64;
    icon.color = {1, 1, 0, 1};
    icon.align = TextAlign::Center;
    f.ui.push_back(icon);
    return draw(f);
  };
  // The icons are picked by position, so reordering the start of the table changes which shapes
  // the limits below apply to.
  const engine::Picture pause = drawIcon(0), play = drawIcon(1);
  const Ink pauseInk = inkOf(pause, rect, canvas), playInk = inkOf(play, rect, canvas);
  EXPECT_GT(pauseInk.inside, 400);
  EXPECT_EQ(pauseInk.outside, 0);
  EXPECT_GT(playInk.inside, 250);
  // Different ink counts are enough to prove different shapes, for instance that both did not fall
  // back to the same glyph.
  EXPECT_NE(pauseInk.inside, playInk.inside) << "two icons, two shapes";
}

TEST_F(RenderTest, TexturesUploadOnceAndGoWithTheirImage) {
  auto image = solid(8, 8, {0, 200, 0, 255});
  FrameData f = scene();
  f.meshes.push_back(
      {meshes_.add(MeshDesc::box(glm::vec3(1))), placed({-2, 0, 10}), glm::vec4(1), image});
  f.meshes.push_back(
      {meshes_.add(MeshDesc::box(glm::vec3(1))), placed({2, 0, 10}), glm::vec4(1), image});
  // The same picture is used a third time in the UI, which must share the texture of the two
  // meshes.
  f.ui.push_back(UiImage{{0, 0, 50, 50}, glm::vec4(1), image, 1, {}});
  long before = renderer_->stats().textureUploads;
  draw(f);
  engine::Picture second = draw(f);
  // Three uses over two frames add one upload, so the texture is kept per picture and not per use
  // or frame.
  EXPECT_EQ(renderer_->stats().textureUploads, before + 1);
  EXPECT_EQ(renderer_->stats().textures, 1u);
  EXPECT_TRUE(near(at(second, pixelOf(f, {2, 0, 9.5f})), {0, 200, 0}));

  f = scene();
  // The new scene dropped the frame's references and this drops the last one, so the picture
  // itself is gone. The renderer lets go of its texture by the end of the next draw.
  image.reset();
  draw(f);
  EXPECT_EQ(renderer_->stats().textures, 0u);
}

TEST_F(RenderTest, OversizedAndBrokenImagesWarnAndStillDraw) {
  RendererOptions options;
  // A tiny limit makes a 64x32 picture oversized without needing a huge one.
  options.maxTextureSize = 16;
  std::string error;
  renderer_ = Renderer::create(*window_, options, &error);
  ASSERT_TRUE(renderer_) << error;

  auto big = solid(64, 32, {0, 200, 0, 255});
  auto broken = std::make_shared<engine::Picture>();
  broken->width = 100;
  broken->height = 100;
  // A 100x100 RGBA picture needs 40000 bytes; 10 would make an unchecked upload read far past the
  // end.
  broken->rgba.resize(10);
  FrameData f = scene();
  f.meshes.push_back(
      {meshes_.add(MeshDesc::box(glm::vec3(2))), placed({-2, 0, 10}), glm::vec4(1), big});
  f.meshes.push_back(
      {meshes_.add(MeshDesc::box(glm::vec3(2))), placed({2, 0, 10}), {1, 0, 0, 1}, broken});

  engine::log::Capture log;
  engine::Picture image = draw(f);
  // The second draw shows that each warning comes once per picture and not once per frame.
  draw(f);
  // The longer side is cut to the limit and the shape is kept: 64x32 becomes 16x8.
  EXPECT_EQ(log.count("downscaled to 16x8"), 1) << log.dump();
  EXPECT_EQ(log.count("does not match its size 100x100"), 1) << log.dump();
  EXPECT_TRUE(near(at(image, pixelOf(f, {-2, 0, 9})), {0, 200, 0}));
  // The mesh with the unusable picture still appears, in its plain colour.
  EXPECT_TRUE(near(at(image, pixelOf(f, {2, 0, 9})), {255, 0, 0}));
}

TEST_F(RenderTest, MissingFontIsAnErrorButNotACrash) {
  RendererOptions options;
  options.fontPath = "/nonexistent/Regular.ttf";
  options.boldFontPath = "/nonexistent/Bold.ttf";
  // Capturing must start before the renderer is created, since the font error is logged during
  // creation.
  engine::log::Capture log;
  std::string error;
  renderer_ = Renderer::create(*window_, options, &error);
  // Missing fonts don't stop creation; they only turn text off, which textAvailable reports.
  ASSERT_TRUE(renderer_) << error;
  EXPECT_FALSE(renderer_->textAvailable());
  EXPECT_TRUE(
      log.contains(engine::log::Level::Error, "/nonexistent/Regular.ttf: cannot be opened"));

  FrameData f = scene();
  UiText label;
  label.rect = {100, 100, 600, 200};
  label.text = "Play";
  label.fontSize = 60;
  label.color = {1, 1, 1, 1};
  f.ui.push_back(label);
  Ink ink = inkOf(draw(f), label.rect, CanvasMapping::forViewport({kWidth, kHeight}));
  // The label is skipped entirely, leaving no box or placeholder on the sky.
  EXPECT_EQ(ink.inside + ink.outside, 0);
}

TEST_F(RenderTest, UnknownMeshIdIsSkippedWithOneWarning) {
  FrameData f = scene();
  f.meshes.push_back({static_cast<MeshId>(77), placed({0, 0, 10}), {1, 0, 0, 1}, nullptr});
  // None is skipped as well; the sky at the centre shows that neither entry was drawn.
  f.meshes.push_back({MeshId::None, placed({0, 0, 10}), {1, 0, 0, 1}, nullptr});
  engine::log::Capture log;
  engine::Picture image = draw(f);
  draw(f);
  EXPECT_EQ(log.count("mesh id 77 is not in the mesh library"), 1);
  EXPECT_TRUE(near(at(image, {kWidth / 2, kHeight / 2}), kSkyBytes));
}

TEST_F(RenderTest, ScreenshotIsAPngOfTheFrame) {
  FrameData f = scene();
  f.meshes.push_back(box({0, 0, 10}));
  renderer_->draw(f, meshes_);
  testing_support::TempDir dir;
  std::string path = (dir.path() / "shot.png").string(), error;
  ASSERT_TRUE(renderer_->savePng(path, &error)) << error;

  int w = 0, h = 0, n = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels(stbi_load(path.c_str(), &w, &h, &n, 4),
                                                         stbi_image_free);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  const unsigned char* centre = pixels.get() + (std::size_t(h / 2) * w + w / 2) * 4;
  EXPECT_TRUE(near({centre[0], centre[1], centre[2]}, {255, 0, 0}));
  const unsigned char* corner = pixels.get();  // top-left of the file is the top-left of the screen
  EXPECT_TRUE(near({corner[0], corner[1], corner[2]}, kSkyBytes));

  EXPECT_FALSE(renderer_->savePng((dir.path() / "missing" / "x.png").string(), &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
  // A pipe at the name (nobody reading it) is refused, not waited on.
  const std::string pipe = (dir.path() / "pipe.png").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(renderer_->savePng(pipe, &error));
  EXPECT_NE(error.find("is a named pipe"), std::string::npos) << error;
}

TEST_F(RenderTest, ResizedWindowDrawsAtItsNewSize) {
  SDL_SetWindowSize(window_->sdlWindow(), 320, 240);
  FrameData f = scene();
  f.ui.push_back(
      UiImage{{0, 0, 640, 360}, glm::vec4(1), nullptr, 1, {}});  // canvas bottom-left quarter
  engine::Picture image = draw(f);
  // Compared with the window's own report, because a driver may ignore the requested size.
  ASSERT_EQ(image.width, window_->drawableSize().x);
  ASSERT_EQ(image.height, window_->drawableSize().y);
  if (image.width != 320) GTEST_SKIP() << "this video driver keeps its size";
  // 320x240 is narrower than 16:9, so the canvas is scaled by height and overhangs the sides.
  CanvasMapping m = CanvasMapping::forViewport({320, 240});
  // The scale is 240 / 720 = 1/3, which makes the canvas about 427 pixels wide in a 320-pixel
  // window. The first point is the middle of the white rect and the second lies outside it.
  EXPECT_TRUE(near(at(image, m.toPixels({320, 180})), {255, 255, 255}));
  EXPECT_TRUE(near(at(image, m.toPixels({960, 540})), kSkyBytes));
}

// Every way the 3D view reaches the window: the scene lands where it should at the window's
// size, while a one-pixel UI line stays one pixel wide, however small the 3D view is drawn.
TEST_F(RenderTest, EveryQualityDrawsTheSceneAtTheWindowsSizeAndTheUiSharp) {
  using platform::AntiAliasing;
  // Each method runs at full scale and at a reduced one, so both the direct path and the enlarged
  // one are covered.
  const platform::Quality qualities[] = {
      {AntiAliasing::Off, 0, 1.0f},        {AntiAliasing::Off, 0, 0.5f},
      {AntiAliasing::EdgeFilter, 0, 1.0f}, {AntiAliasing::EdgeFilter, 0, 0.6f},
      {AntiAliasing::Msaa, 4, 1.0f},       {AntiAliasing::Msaa, 2, 0.5f},
  };
  for (const platform::Quality& q : qualities) {
    SCOPED_TRACE(platform::describeAntiAliasing(q) + " at " + std::to_string(q.renderScale));
    // Switches the living renderer from one setting to the next, so leftovers of the previous
    // setting would show in this frame.
    renderer_->setQuality(q);
    EXPECT_EQ(renderer_->quality(), q);
    FrameData f = scene();
    f.meshes.push_back(box({0, 0, 10}));
    UiImage line;  // one window pixel wide: the canvas is twice the window here
    line.rect = {400, 0, 2, 720};
    line.color = {1, 1, 1, 1};
    f.ui.push_back(line);
    engine::Picture image = draw(f);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    EXPECT_TRUE(near(at(image, pixelOf(f, {0, 0, 10})), {255, 0, 0})) << str(at(image, {320, 180}));
    EXPECT_TRUE(near(at(image, {20, 300}), kSkyBytes)) << str(at(image, {20, 300}));
    // Canvas x 401 is the middle of the line from 400 to 402, which is pixel 200. Its neighbours
    // must be pure sky: a UI drawn at the reduced 3D size and enlarged would spread into them.
    glm::vec2 x = canvasPixel({401, 360});
    EXPECT_TRUE(near(at(image, x), {255, 255, 255})) << str(at(image, x));
    EXPECT_TRUE(near(at(image, x + glm::vec2(1, 0)), kSkyBytes));
    EXPECT_TRUE(near(at(image, x - glm::vec2(1, 0)), kSkyBytes));
  }
}

// The slanted edge of a turned box: drawn plain it has only box and sky pixels; the edge filter
// and multisampling put blends of the two along it.
TEST_F(RenderTest, AntiAliasingBlendsTheStairsOfASlantedEdge) {
  using platform::AntiAliasing;
  FrameData f = scene();
  // Turned 0.4 radians about the view axis, the box keeps its front face square to the camera and
  // hides its sides. Side faces would show a darker red and be counted as blends.
  f.meshes.push_back({meshes_.add(MeshDesc::box(glm::vec3(4))),
                      glm::rotate(placed({0, 0, 12}), 0.4f, glm::vec3(0, 0, 1)),
                      {1, 0, 0, 1},
                      nullptr});
  // Counts pixels that are neither the box's red nor the sky, using the same frame for each
  // setting.
  auto blended = [&](const platform::Quality& q) {
    renderer_->setQuality(q);
    engine::Picture image = draw(f);
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        glm::ivec3 c = at(image, {float(x), float(y)});
        if (!near(c, {255, 0, 0}, 8) && !near(c, kSkyBytes, 8)) ++count;
      }
    }
    return count;
  };
  const int plain = blended({AntiAliasing::Off, 0, 1.0f});
  const int filtered = blended({AntiAliasing::EdgeFilter, 0, 1.0f});
  const int multisampled = blended({AntiAliasing::Msaa, 4, 1.0f});
  EXPECT_EQ(plain, 0);
  EXPECT_GT(filtered, 200);  // the box's outline is some 900 pixels long
  EXPECT_GT(multisampled, 200);
}

// The edge filter's reads past the window's right and upper border answer the border pixel
// itself, not the far side: a wall over the left half leaves the sky at the right border as
// drawn plain, at the window's size and scaled up alike.
TEST_F(RenderTest, TheEdgeFilterReadsNothingFromAcrossTheWindow) {
  using platform::AntiAliasing;
  FrameData f = scene();
  f.meshes.push_back(box({-50, 0, 60}, {1, 0, 0, 1}, 100));
  for (float scale : {1.0f, 0.5f}) {
    SCOPED_TRACE(scale);
    renderer_->setQuality({AntiAliasing::EdgeFilter, 0, scale});
    engine::Picture image = draw(f);
    EXPECT_TRUE(near(at(image, {0, 0}), {255, 0, 0})) << str(at(image, {0, 0}));
    for (int y = 0; y < kHeight; y += 7) {
      glm::ivec3 c = at(image, {float(kWidth - 1), float(y)});
      ASSERT_TRUE(near(c, kSkyBytes)) << "row " << y << ": " << str(c);
    }
  }
}

// Under a page's dark veil over the whole window the 3D view is drawn without smoothing: the
// same picture as at no anti-aliasing. A lighter veil, or one that leaves part of the window
// uncovered, keeps the smoothing; and the next frame without a veil is smoothed again.
TEST_F(RenderTest, ADarkVeilOverTheWholeWindowLeavesTheViewUnsmoothed) {
  using platform::AntiAliasing;
  auto frame = [&](float veilAlpha, Rect veilRect) {
    FrameData f = scene();
    MeshDraw tilted = box({0, 0, 10});
    tilted.world = glm::rotate(tilted.world, 0.5f, glm::vec3(0, 0, 1));
    f.meshes.push_back(tilted);
    if (veilAlpha > 0) f.ui.push_back(UiImage{veilRect, {0, 0, 0, veilAlpha}, nullptr, 1, {}});
    return f;
  };
  const Rect whole{0, 0, 1280, 720}, most{0, 0, 1280, 600};
  auto picture = [&](platform::Quality q, const FrameData& f) {
    renderer_->setQuality(q);
    return draw(f).rgba;
  };
  const platform::Quality off{AntiAliasing::Off, 0, 1.0f};
  for (const platform::Quality& q : {platform::Quality{AntiAliasing::EdgeFilter, 0, 1.0f},
                                     platform::Quality{AntiAliasing::Msaa, 4, 1.0f}}) {
    SCOPED_TRACE(platform::describeAntiAliasing(q));
    EXPECT_EQ(picture(q, frame(0.69f, whole)), picture(off, frame(0.69f, whole)));
    EXPECT_NE(picture(q, frame(0.3f, whole)), picture(off, frame(0.3f, whole)));
    EXPECT_NE(picture(q, frame(0.69f, most)), picture(off, frame(0.69f, most)));
    EXPECT_NE(picture(q, frame(0, whole)), picture(off, frame(0, whole)));
  }
}

// A page that holds still is drawn once and then laid on as kept, with its veil shaded into
// the 3D view: the picture must stay the one drawing it whole gives, whatever the veil's colour
// and however the view is drawn, while the 3D view and a figure on the page go on moving, and a
// changed label must show on the very next frame.
TEST_F(RenderTest, AStillPageIsLaidOnAsKeptAndAChangeShowsAtOnce) {
  using platform::AntiAliasing;
  auto worst = [](const engine::Picture& a, const engine::Picture& b) {
    if (a.rgba.size() != b.rgba.size()) return 255;
    int d = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
      d = std::max(d, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return d;
  };
  // What a renderer that has kept nothing draws.
  auto whole = [&](const FrameData& f, const platform::Quality& q) {
    std::string error;
    RendererOptions options;
    options.quality = q;
    auto fresh = Renderer::create(*window_, options, &error);
    fresh->draw(f, meshes_);
    engine::Picture picture = fresh->readPixels();
    window_->makeCurrent();
    return picture;
  };
  const Rect label{380, 330, 520, 60};
  auto page = [&](glm::vec4 veil, float boxX, const std::string& score, glm::vec4 figure) {
    FrameData f = scene();
    f.meshes.push_back(box({boxX, 0, 10}));
    f.meshes.push_back(box({-3, 1, 9}, {1.6f, 0.9f, 0.2f, 1}));  // lit past white
    f.meshes.push_back(box({2, -1, 8}, {0, 1, 0, 0.5f}));        // see-through
    UiShape hud{UiShapeKind::RoundedBox, 20, 2, {1, 1, 1, 0.6f}, 0, 0};
    f.ui.push_back(UiImage{{20, 650, 220, 56}, {0, 0, 0, 0.6f}, nullptr, 1, hud});
    f.ui.push_back(UiImage{{0, 0, 1280, 720}, veil, nullptr, 1, {}});
    UiShape panel{UiShapeKind::RoundedBox, 26, 6, {0.9f, 0.7f, 0.3f, 1}, 18, 0.3f};
    f.ui.push_back(UiImage{{330, 155, 620, 470}, {0.45f, 0.28f, 0.13f, 1}, nullptr, 1, panel});
    f.ui.push_back(UiImage{{380, 420, 520, 50}, {0, 0, 0, 0.25f}, nullptr, 1, {}});
    UiText text;
    text.rect = label;
    text.text = score;
    text.fontSize = 44;
    text.color = {1, 1, 0.8f, 1};
    f.ui.push_back(text);
    FrameData figureScene = scene();
    figureScene.camera.clearColor = glm::vec4(0);
    figureScene.meshes.push_back(box({0, 0, 6}, figure));
    f.views.push_back(figureScene);
    f.ui.push_back(UiView{{60, 200, 200, 300}, 0});
    return f;
  };
  struct Case {
    glm::vec4 veil;
    platform::Quality quality;
  };
  const Case cases[] = {
      {{0, 0, 0, 0.69f}, {AntiAliasing::Off, 0, 1.0f}},
      {{0.2f, 0.3f, 0.6f, 0.6f}, {AntiAliasing::EdgeFilter, 0, 1.0f}},
      {{0.1f, 0.1f, 0.1f, 1.0f}, {AntiAliasing::Off, 0, 0.75f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::describeAntiAliasing(c.quality) + " " + std::to_string(c.veil.a));
    renderer_->setQuality(c.quality);
    const glm::vec4 red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const FrameData still = page(c.veil, 0, "Score 300", red);
    const engine::Picture first = draw(still);
    EXPECT_FALSE(renderer_->stats().uiFromLayer);
    const long drawnBefore = renderer_->stats().uiLayerDraws;
    for (int frame = 0; frame < 3; ++frame) draw(still);
    EXPECT_TRUE(renderer_->stats().uiFromLayer);
    EXPECT_EQ(renderer_->stats().uiLayerDraws, drawnBefore + 1) << "drawn once, then laid on";
    EXPECT_LE(worst(renderer_->readPixels(), first), 2);

    // The 3D view and the figure move under a kept page.
    const FrameData moved = page(c.veil, 3, "Score 300", blue);
    const engine::Picture movedPicture = draw(moved);
    EXPECT_TRUE(renderer_->stats().uiFromLayer);
    EXPECT_EQ(renderer_->stats().uiLayerDraws, drawnBefore + 1);
    EXPECT_LE(worst(movedPicture, whole(moved, c.quality)), 2);
    EXPECT_GT(worst(movedPicture, first), 100);

    // A new score is drawn at once, and kept again once it holds.
    const FrameData counted = page(c.veil, 3, "Score 900", blue);
    const engine::Picture countedPicture = draw(counted);
    EXPECT_FALSE(renderer_->stats().uiFromLayer);
    EXPECT_LE(worst(countedPicture, whole(counted, c.quality)), 0);
    const CanvasMapping canvas = CanvasMapping::forViewport({kWidth, kHeight});
    engine::Picture old = movedPicture, now = countedPicture;
    int changed = 0;
    for (int y = int(canvasPixel({0, label.y}).y);
         y < int(canvasPixel({0, label.y + label.height}).y); ++y)
      for (int x = int(canvas.toPixels({label.x, 0}).x);
           x < int(canvas.toPixels({label.x + label.width, 0}).x); ++x)
        changed += at(old, {x, y}) != at(now, {x, y});
    EXPECT_GT(changed, 50) << "the label's pixels";
    for (int frame = 0; frame < 3; ++frame) draw(counted);
    EXPECT_TRUE(renderer_->stats().uiFromLayer);
    EXPECT_EQ(renderer_->stats().uiLayerDraws, drawnBefore + 2);
    EXPECT_LE(worst(renderer_->readPixels(), countedPicture), 2);
  }
}

// Only a page is kept: a HUD alone, a veil alone or a veil laid over a figure is drawn every
// frame as it is.
TEST_F(RenderTest, OnlyAPageOverTheLevelIsKept) {
  const UiImage veil{{0, 0, 1280, 720}, {0, 0, 0, 0.69f}, nullptr, 1, {}};
  const UiImage panel{{330, 155, 620, 470}, {0.45f, 0.28f, 0.13f, 1}, nullptr, 1, {}};
  const UiImage hud{{20, 650, 220, 56}, {0, 0, 0, 0.6f}, nullptr, 1, {}};
  const std::vector<std::vector<UiDraw>> uis = {
      {hud, panel}, {hud, veil}, {UiView{{60, 200, 200, 300}, 0}, veil, panel}};
  for (const auto& ui : uis) {
    FrameData f = scene();
    f.ui = ui;
    f.views.push_back(scene());
    for (int frame = 0; frame < 4; ++frame) draw(f);
    EXPECT_FALSE(renderer_->stats().uiFromLayer) << ui.size();
  }
}

// The overdraw view counts shaded fragments: opaque objects go nearest first and the ground
// last, whatever order the frame lists them in, so each covered pixel is shaded once.
TEST_F(RenderTest, NearestOpaqueObjectsAndTheGroundLastShadeEachPixelOnce) {
  useOverdrawView();
  if (HasFatalFailure()) return;
  FrameData f = scene();
  MeshDraw far = box({0.5f, 0, 30}, {0, 1, 0, 1}, 6);
  MeshDraw near1 = box({0, 0, 10}, {1, 0, 0, 1}, 2);
  MeshDraw ground{meshes_.add(MeshDesc::box({400, 0.2f, 400})),
                  placed({0, -1.1f, 100}),
                  {0, 0.6f, 0, 1},
                  nullptr};
  f.meshes = {ground, far, near1};
  f.meshes.push_back(box({0.3f, 0.2f, 20}, {0, 0, 1, 1}, 2));  // between, same mesh as the near
  engine::Picture image = draw(f);
  EXPECT_EQ(at(image, pixelOf(f, {0, 0, 9})).r, 1) << "the near box hides the rest";
  EXPECT_EQ(at(image, pixelOf(f, {-2, -0.5f, 27})).r, 1) << "the far box, over the ground";
  EXPECT_EQ(at(image, {20, 300}).r, 0) << "the sky is the clear: not shaded";
  EXPECT_EQ(at(image, pixelOf(f, {-3, -1, 12})).r, 1) << "the ground";
  EXPECT_GT(at(image, pixelOf(f, {0, 0, 9})).g, 0) << "a view a person can read";
}

// Windows on a long wall seen along it: the far ones lie deeper than the wall's centre, yet
// they go first, so the wall behind them is not shaded and then covered.
TEST_F(RenderTest, DetailsOnABigObjectShadeBeforeItWhereverTheyLie) {
  useOverdrawView();
  if (HasFatalFailure()) return;
  FrameData f = scene();
  // One unit box scaled, as the city's buildings are: a single batch, ordered within.
  const MeshId unit = meshes_.add(MeshDesc::box({1, 1, 1}));
  MeshDraw wall{unit, placed({3, 0, 30}, {2, 4, 40}), {0.8f, 0.7f, 0.6f, 1}, nullptr};
  MeshDraw nearPane{unit, placed({1.94f, 0, 15}, {0.12f, 1, 2}), {0.3f, 0.4f, 0.5f, 1}, nullptr};
  MeshDraw farPane{unit, placed({1.94f, 0, 45}, {0.12f, 1, 2}), {0.3f, 0.4f, 0.5f, 1}, nullptr};
  f.meshes = {wall, nearPane, farPane};
  engine::Picture image = draw(f);
  EXPECT_EQ(at(image, pixelOf(f, {1.88f, 0, 15})).r, 1) << "the near pane";
  EXPECT_EQ(at(image, pixelOf(f, {1.88f, 0, 45})).r, 1) << "the far pane, deeper than the wall";
  EXPECT_EQ(at(image, pixelOf(f, {2.0f, 1.5f, 30})).r, 1) << "the wall between them";
}

// Stands apart from the fixture because it needs a window with 4 samples, which the fixture turns
// off. Samples can't be read as plain pixels, so readPixels must return a resolved frame.
TEST(RenderMultisample, ReadsBackAResolvedFrame) {
  engine::log::setConsole(engine::log::Console::Off);
  const char* driver = std::getenv("FLETCH_TEST_VIDEO_DRIVER");
  setenv("SDL_VIDEODRIVER", driver && *driver ? driver : "offscreen", 1);
  WindowOptions options;
  options.width = 320;
  options.height = 180;
  options.vsync = false;
  options.msaaSamples = 4;
  std::string error;
  auto window = Window::create(options, &error);
  if (!window) GTEST_SKIP() << "no GL context here: " << error;
  // A driver may grant a window without the samples asked for, and then there is nothing to test.
  if (window->samples() == 0) GTEST_SKIP() << "no multisampling on this driver";
  // Declared after the window, so it is destroyed before it, in the order TearDown keeps for the
  // fixture.
  auto renderer = Renderer::create(*window, {}, &error);
  ASSERT_TRUE(renderer) << error;
  MeshLibrary meshes;
  FrameData f = scene();
  f.meshes.push_back(
      {meshes.add(MeshDesc::box(glm::vec3(2))), placed({0, 0, 10}), {1, 0, 0, 1}, nullptr});
  renderer->draw(f, meshes);
  engine::Picture image = renderer->readPixels();
  ASSERT_TRUE(image.valid());
  EXPECT_TRUE(near(at(image, {160, 90}), {255, 0, 0}));
  EXPECT_TRUE(near(at(image, {2, 2}), kSkyBytes));
}

}  // namespace
