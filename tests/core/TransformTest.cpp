// Euler angles round-trip and the axes match the world's conventions (+z forward, x right).
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

using namespace engine;

// Angles are in degrees and come back wrapped into one turn, so -30 is expected as 330. Each axis
// is compared on its own, with a small tolerance for the trip through the quaternion.
TEST(Transform, EulerRoundTripsIntoZeroTo360) {
  const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {-30, 0, 0}, {0, 270, 0}, {45, 135, 350}};
  const glm::vec3 expect[] = {{0, 0, 0}, {10, 20, 30}, {330, 0, 0}, {0, 270, 0}, {45, 135, 350}};
  for (int i = 0; i < 5; ++i) {
    const glm::vec3 back = eulerFromQuat(quatFromEuler(cases[i]));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], expect[i][k], 1e-3) << i << "," << k;
  }
}

TEST(Transform, YawTurnsForwardToTheRightAndPitchLooksDown) {
  World w;
  SceneObject* o = w.createObject("O");
  o->transform().setLocalEulerAngles({0, 90, 0});
  EXPECT_NEAR(o->transform().forward().x, 1, 1e-5);
  o->transform().setLocalEulerAngles({30, 0, 0});
  // A pitch of 30 tips forward to y = -sin(30°) = -0.5, well below the limit.
  EXPECT_LT(o->transform().forward().y, -0.4f);
  o->transform().setPosition({0, 0, 0});
  // The target lies straight behind, so this needs a half turn. Up must stay up, which rules out
  // getting there by flipping over.
  o->transform().lookAt({0, 0, -5});
  EXPECT_NEAR(o->transform().forward().z, -1, 1e-5);
  EXPECT_NEAR(o->transform().up().y, 1, 1e-5);
}
