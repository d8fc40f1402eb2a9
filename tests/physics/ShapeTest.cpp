// The exact shape tests: when two shapes first touch over a frame's straight-line motion.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Transform.h"
#include "engine/physics/Shapes.h"

using engine::ColliderShape;
using engine::physics::firstTouch;
using engine::physics::WorldShape;

namespace {

WorldShape box(glm::vec3 center, glm::vec3 size, glm::vec3 eulerDegrees = {0, 0, 0}) {
  WorldShape s;
  s.kind = ColliderShape::Box;
  s.center = center;
  s.half = size * 0.5f;
  s.axes = glm::mat3_cast(engine::quatFromEuler(eulerDegrees));
  return s;
}

WorldShape sphere(glm::vec3 center, float radius) {
  WorldShape s;
  s.kind = ColliderShape::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

constexpr float kNone = -1.0f;

struct TouchCase {
  const char* name;
  WorldShape a;  // where a ends the frame
  WorldShape b;
  glm::vec3 move;  // a's motion over the frame, relative to b
  float when;      // expected first touch, or kNone
};

class PhysicsFirstTouch : public ::testing::TestWithParam<TouchCase> {};

TEST_P(PhysicsFirstTouch, MatchesTheWorkedOutTime) {
  const TouchCase& c = GetParam();
  const auto t = firstTouch(c.a, c.b, c.move);
  if (c.when == kNone) {
    EXPECT_FALSE(t.has_value()) << *t;
  } else {
    ASSERT_TRUE(t.has_value());
    EXPECT_NEAR(*t, c.when, 1e-4f);
  }
  // The same pair seen from the other side touches at the same moment.
  const auto back = firstTouch(c.b, c.a, -c.move);
  EXPECT_EQ(back.has_value(), t.has_value());
  if (t && back) {
    EXPECT_NEAR(*back, *t, 1e-4f);
  }
}

// Arrow: 0.5 long along z. Board: 0.05 thick at z = 5. Arrow front meets board front when its
// centre is at 5 - 0.025 - 0.25 = 4.725; from z = 0 to z = 10 that is t = 0.4725.
const WorldShape kArrowEnd = box({0, 0, 10}, {0.05f, 0.05f, 0.5f});
const WorldShape kBoard = box({0, 0, 5}, {2, 2, 0.05f});

INSTANTIATE_TEST_SUITE_P(
    Table, PhysicsFirstTouch,
    ::testing::Values(
        TouchCase{"BoxThroughThinBoard", kArrowEnd, kBoard, {0, 0, 10}, 0.4725f},
        TouchCase{"BoxPassingBesideBoard",
                  box({1.1f, 0, 10}, {0.05f, 0.05f, 0.5f}),
                  kBoard,
                  {0, 0, 10},
                  kNone},
        TouchCase{"BoxStoppingShortOfBoard",
                  box({0, 0, 4.7f}, {0.05f, 0.05f, 0.5f}),
                  kBoard,
                  {0, 0, 4.7f},
                  kNone},
        TouchCase{"StillOverlap",
                  box({0, 0, 0}, {1, 1, 1}),
                  box({0.9f, 0, 0}, {1, 1, 1}),
                  {0, 0, 0},
                  0.0f},
        TouchCase{"FacesJustMeeting",
                  box({0, 0, 0}, {1, 1, 1}),
                  box({1, 0, 0}, {1, 1, 1}),
                  {0, 0, 0},
                  0.0f},
        TouchCase{"StillApart",
                  box({0, 0, 0}, {1, 1, 1}),
                  box({1.01f, 0, 0}, {1, 1, 1}),
                  {0, 0, 0},
                  kNone},
        // A unit cube turned 45 degrees about y reaches sqrt(0.5) = 0.7071 along x.
        TouchCase{"TurnedCornerReaches",
                  box({0, 0, 0}, {1, 1, 1}, {0, 45, 0}),
                  box({1.2f, 0, 0}, {1, 1, 1}),
                  {0, 0, 0},
                  0.0f},
        TouchCase{"TurnedCornerShort",
                  box({0, 0, 0}, {1, 1, 1}, {0, 45, 0}),
                  box({1.25f, 0, 0}, {1, 1, 1}),
                  {0, 0, 0},
                  kNone},
        // Edge against edge: a's edge along y faces b's edge along x; no face axis separates
        // them, only their cross product (z). The edges are 1.4142 apart at 2 * 0.7071.
        TouchCase{"CrossedEdgesApart",
                  box({0, 0, 0}, {1, 1, 1}, {0, 45, 0}),
                  box({0, 0, 1.4642f}, {1, 1, 1}, {45, 0, 0}),
                  {0, 0, 0},
                  kNone},
        TouchCase{"CrossedEdgesTouching",
                  box({0, 0, 0}, {1, 1, 1}, {0, 45, 0}),
                  box({0, 0, 1.3642f}, {1, 1, 1}, {45, 0, 0}),
                  {0, 0, 0},
                  0.0f},
        // Spheres: radii 0.5 + 0.5 meet at centre distance 1; from -10 to +10 past a sphere at
        // 0 they meet when a is at -1, t = 9/20.
        TouchCase{
            "SpheresHeadOn", sphere({0, 0, 10}, 0.5f), sphere({0, 0, 0}, 0.5f), {0, 0, 20}, 0.45f},
        TouchCase{"SpheresPassing",
                  sphere({1.1f, 0, 10}, 0.5f),
                  sphere({0, 0, 0}, 0.5f),
                  {0, 0, 20},
                  kNone},
        TouchCase{"SpheresMovingApart",
                  sphere({0, 0, 10}, 0.5f),
                  sphere({0, 0, 0}, 0.5f),
                  {0, 0, 5},
                  kNone},
        // Sphere into a box face: it meets the face z = -0.5 with its centre at -1; from -11
        // to 1 that is t = 10/12.
        TouchCase{"SphereIntoBoxFace",
                  sphere({0, 0, 1}, 0.5f),
                  box({0, 0, 0}, {1, 1, 1}),
                  {0, 0, 12},
                  10.0f / 12.0f},
        // Past the box's edge at x = y = 0.5: a path at x = y = 0.86 keeps the centre 0.509
        // from it, more than the radius. At 0.84 (0.481 from the edge line) it first touches
        // the edge's end corner: (z + 0.5)^2 = 0.25 - 2 * 0.34^2, z = -0.63711, t = 0.46814.
        TouchCase{"SpherePastBoxEdge",
                  sphere({0.86f, 0.86f, 10}, 0.5f),
                  box({0, 0, 0}, {1, 1, 1}),
                  {0, 0, 20},
                  kNone},
        TouchCase{"SphereGrazingBoxEdge",
                  sphere({0.84f, 0.84f, 10}, 0.5f),
                  box({0, 0, 0}, {1, 1, 1}),
                  {0, 0, 20},
                  0.46814f},
        TouchCase{"SphereStillInsideBox",
                  sphere({0, 0, 0}, 0.1f),
                  box({0, 0, 0}, {1, 1, 1}),
                  {0, 0, 0},
                  0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
