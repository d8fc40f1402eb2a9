// Camera conventions (x right on screen, +z forward), pixel/ray conversions and the UI canvas.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/CameraMath.h"
#include "engine/render/CanvasMapping.h"

using namespace engine::render;

// The camera stands at height 5, so a point at height 5 and x 0 lies straight ahead. A point at
// height 8 must land at a larger pixel y, which fixes pixel y as growing upwards.
TEST(CameraMath, WorldAxesLandWhereTheLevelsExpect) {
  CameraView camera;
  camera.position = {0, 5, 0};
  const glm::vec2 viewport(1280, 720);
  struct Case {
    glm::vec3 world;
    glm::vec2 expectedSign;  // relative to the screen centre
  };
  const Case cases[] = {{{0, 5, 10}, {0, 0}},
                        {{3, 5, 10}, {1, 0}},
                        {{-3, 5, 10}, {-1, 0}},
                        {{0, 8, 10}, {0, 1}},
                        {{0, 2, 10}, {0, -1}}};
  for (const auto& c : cases) {
    auto px = worldToPixel(camera, c.world, viewport);
    ASSERT_TRUE(px);
    glm::vec2 d = *px - viewport * 0.5f;
    for (int axis = 0; axis < 2; ++axis) {
      // A zero means centred on that axis to within a thousandth of a pixel. A sign means more
      // than 10 pixels to that side, so rounding can't decide the result.
      if (c.expectedSign[axis] == 0)
        EXPECT_NEAR(d[axis], 0, 1e-3);
      else
        EXPECT_GT(d[axis] * c.expectedSign[axis], 10) << axis;
    }
  }
  EXPECT_FALSE(worldToPixel(camera, {0, 5, -10}, viewport));  // behind
}

TEST(CameraMath, ScreenRayGoesThroughWhatThePixelShows) {
  CameraView camera;
  // The camera is moved and turned, so a conversion that drops the position or the rotation can't
  // pass by symmetry.
  camera.position = {-20, 5, 0};
  camera.rotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
  camera.fovY = 50;
  const glm::vec2 viewport(800, 600);
  Ray centre = screenRay(camera, viewport * 0.5f, viewport);
  EXPECT_NEAR(glm::distance(centre.direction, forwardOf(camera)), 0, 1e-5);
  for (glm::vec2 px : {glm::vec2(10, 20), glm::vec2(700, 580), glm::vec2(400, 100)}) {
    Ray ray = screenRay(camera, px, viewport);
    // Every point along the ray must project back to its pixel, so the distance 37 is arbitrary.
    auto back = worldToPixel(camera, ray.origin + ray.direction * 37.0f, viewport);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, px.x, 0.01);
    EXPECT_NEAR(back->y, px.y, 0.01);
  }
}

TEST(Canvas, ScalesByHeightAndCentresHorizontally) {
  struct Case {
    glm::vec2 viewport;
    float scale, offsetX;
  };
  // The canvas is 1280 by 720. The scale is height / 720 and the offset is half the width left
  // over: 1920 by 720 gives (1920 - 1280) / 2 = 320. At 640 wide it is -320, so the canvas sticks
  // out equally on both sides.
  const Case cases[] = {
      {{1280, 720}, 1, 0}, {{2560, 1440}, 2, 0}, {{1920, 720}, 1, 320}, {{640, 720}, 1, -320}};
  for (const auto& c : cases) {
    auto m = CanvasMapping::forViewport(c.viewport);
    EXPECT_FLOAT_EQ(m.scale, c.scale);
    EXPECT_FLOAT_EQ(m.offsetX, c.offsetX);
    glm::vec2 p(123, 456);
    EXPECT_NEAR(glm::distance(m.toCanvas(m.toPixels(p)), p), 0, 1e-3);
  }
}
