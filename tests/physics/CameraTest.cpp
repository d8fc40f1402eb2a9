// The camera component: rays through screen pixels, world points to pixels, which camera is
// active, and the aim ray through a screen point reaching a target.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/view/Camera.h"
#include "tests/harness/Frame.h"

using namespace engine;

namespace {

// Angles are in degrees: a positive x tips the view down and a positive y turns it from +z towards
// +x. The owning object stays reachable through the returned camera's object().
Camera* addCamera(World& w, const char* name, glm::vec3 at, glm::vec3 euler = {0, 0, 0}) {
  SceneObject* o = w.createObject(name);
  o->transform().setPosition(at);
  o->transform().setEulerAngles(euler);
  return o->addComponent<Camera>();
}

// Compares each axis on its own with an absolute tolerance, so a failure names the axis that is
// off and float rounding in the trigonometry passes.
void expectNear(glm::vec3 got, glm::vec3 want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TEST(ViewCameraRays, TheCentreRayIsTheForwardDirection) {
  World w;
  Camera* cam = addCamera(w, "Cam", {1, 2, 3}, {10, 30, 0});
  // No screen is passed or set here, so this pixel is the centre only while the world's default
  // screen is 1280x720.
  const render::Ray ray = cam->screenPointToRay({640, 360});
  expectNear(ray.origin, {1, 2, 3});
  expectNear(ray.direction, cam->forward());
  // Yaw 30 and pitch 10 down: worked out without the transform code.
  const float p = glm::radians(10.0f), y = glm::radians(30.0f);
  // Comes to about (0.492, -0.174, 0.853), so a flipped pitch or yaw sign fails.
  expectNear(cam->forward(), {std::cos(p) * std::sin(y), -std::sin(p), std::cos(p) * std::cos(y)});
}

// Pixels count from the bottom left, so y = 0 pairs with a downward direction. With z = 1, the x
// and y of want are the tangents of the angles off the view axis.
struct CornerCase {
  glm::vec2 pixel;
  float yaw;       // degrees about y
  glm::vec3 want;  // unnormalised direction
};

class ViewCameraCorners : public ::testing::TestWithParam<CornerCase> {};

// 60 degrees vertical on 1280x720: the top edge is tan(30) up, the right edge 16/9 of that.
constexpr float kT = 0.577350f;
// The field of view is vertical, so the width follows from the aspect ratio: 0.57735 * 16 / 9 is
// about 1.0264.
constexpr float kW = kT * 16.0f / 9.0f;

TEST_P(ViewCameraCorners, CornerRaysSpanTheFieldOfView) {
  const CornerCase& c = GetParam();
  World w;
  Camera* cam = addCamera(w, "Cam", {0, 5, 0}, {0, c.yaw, 0});
  const Screen screen{1280, 720};
  const render::Ray ray = cam->screenPointToRay(c.pixel, screen);
  expectNear(ray.direction, glm::normalize(c.want));
  // And back: a point along the ray shows at the same pixel, at its depth along the view.
  const glm::vec3 p = ray.origin + ray.direction * 10.0f;
  const glm::vec3 back = cam->worldToScreenPoint(p, screen);
  EXPECT_NEAR(back.x, c.pixel.x, 0.01f);
  EXPECT_NEAR(back.y, c.pixel.y, 0.01f);
  // Depth is not the distance along the ray: for the top right corner the direction's length
  // before normalising is about 1.545, so 10 units along the ray give a depth of about 6.47.
  EXPECT_NEAR(back.z, 10.0f * glm::dot(ray.direction, cam->forward()), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Table, ViewCameraCorners,
                         ::testing::Values(CornerCase{{0, 0}, 0, {-kW, -kT, 1}},
                                           CornerCase{{1280, 720}, 0, {kW, kT, 1}},
                                           CornerCase{{0, 720}, 0, {-kW, kT, 1}},
                                           CornerCase{{1280, 0}, 0, {kW, -kT, 1}},
                                           CornerCase{{640, 720}, 0, {0, kT, 1}},
                                           // Facing +x, screen right is -z.
                                           CornerCase{{1280, 360}, 90, {1, 0, -kW}}));

TEST(ViewCameraRays, PointsBehindTheCameraHaveNoDepth) {
  World w;
  Camera* cam = addCamera(w, "Cam", {0, 0, 0});
  EXPECT_LT(cam->worldToScreenPoint({0, 0, -5}).z, 0.0f);
}

TEST(ViewCameraRays, TheWorldsScreenSizeIsUsedAndNonsenseRefused) {
  // Must exist before the refused call, or the warning would not be captured.
  log::Capture capture;
  World w;
  Camera* cam = addCamera(w, "Cam", {0, 0, 0});
  auto& cams = w.system<CameraSystem>();
  cams.setScreen({800, 600});
  // A zero width is refused and the earlier 800x600 stays in force.
  cams.setScreen({0, 600});
  EXPECT_TRUE(capture.contains(log::Level::Warning, "refused"));
  EXPECT_EQ(cams.screen().size(), glm::vec2(800, 600));
  // At 4:3 the right edge moves in to kT * 4 / 3, about 0.770, while the top edge stays at kT.
  expectNear(cam->screenPointToRay({800, 600}).direction,
             glm::normalize(glm::vec3(kT * 4 / 3, kT, 1)));
  expectNear(cam->screenPointToRay({400, 300}).direction, {0, 0, 1});
}

TEST(ViewCameraRays, TheAimRayThroughATargetsPixelHitsIt) {
  World w;
  Camera* cam = addCamera(w, "Main Camera", {-20, 5, 0}, {0, 0, 0});
  SceneObject* target = w.createObject("Hit");
  target->transform().setPosition({-26, 8, 60});
  auto* c = target->addComponent<Collider>();
  c->isTrigger = true;
  const glm::vec3 onScreen = cam->worldToScreenPoint(target->transform().position());
  // Behind the camera the pixel would mean nothing, so the test stops here before aiming through
  // it.
  ASSERT_GT(onScreen.z, 0.0f);
  // The target lies (-6, 3, 60) from the camera, which lands near pixel (577.6, 391.2). No step
  // has run, so the raycast has to find a collider placed just now, and a trigger at that.
  const auto hit = w.system<PhysicsSystem>().raycast(cam->screenPointToRay(glm::vec2(onScreen)));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object, target);
}

TEST(ViewCameraActive, TheHighestDepthOfTheEnabledCamerasOnActiveObjects) {
  World w;
  EXPECT_EQ(activeCamera(w), nullptr);
  Camera* main = addCamera(w, "Main", {0, 0, 0});
  Camera* follow = addCamera(w, "Follow", {0, 0, 0});
  Camera* overlay = addCamera(w, "Overlay", {0, 0, 0});
  // The other two keep the default depth, so this one wins on depth and not on being added last.
  overlay->depth = 5;
  EXPECT_EQ(activeCamera(w), overlay);
  overlay->setEnabled(false);
  // Equal depth: the one switched on last.
  EXPECT_EQ(activeCamera(w), follow);
  // The camera component itself stays enabled; its inactive object is enough to rule it out.
  follow->object().setActive(false);
  EXPECT_EQ(activeCamera(w), main);
  main->object().setActive(false);
  follow->object().setActive(true);
  EXPECT_EQ(activeCamera(w), follow);
  follow->object().destroy();
  w.step(testing_support::kFrame);
  // Main's object is inactive and the overlay is disabled, so with follow destroyed no candidate
  // is left.
  EXPECT_EQ(activeCamera(w), nullptr);
}

TEST(ViewCameraActive, TheFrameCameraCarriesPoseAndLens) {
  World w;
  Camera* cam = addCamera(w, "Cam", {1, 2, 3}, {0, 90, 0});
  cam->fieldOfView = 40;
  cam->clearColor = {0, 0, 0, 1};
  const render::CameraView f = cam->frameCamera();
  expectNear(f.position, {1, 2, 3});
  // A yaw of 90 degrees turns the view from +z to +x.
  expectNear(render::forwardOf(f), {1, 0, 0});
  EXPECT_EQ(f.fovY, 40.0f);
  EXPECT_EQ(f.clearColor, glm::vec4(0, 0, 0, 1));
}

}  // namespace
