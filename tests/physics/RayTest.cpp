// Unbounded ray casts: nearest hit over enabled colliders, triggers included, with point,
// distance, collider and object.
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "tests/physics/PhysicsFixture.h"

using namespace physics_test;

namespace {

// Every row of the table builds its own world, casts one ray into it and compares the answer with
// a distance worked out by hand; a null object name marks a ray that must miss. The world is never
// stepped before the cast, so the raycast itself has to see objects, poses and switches set just
// before it. A direction of zero length is tested apart from the table, because it must also leave
// a warning in the log.
struct RayCase {
  const char* name;
  void (*build)(World&);
  glm::vec3 origin;
  glm::vec3 direction;
  const char* hit;  // object name, or nullptr for a miss
  float distance;
};

class PhysicsRaycast : public ::testing::TestWithParam<RayCase> {};

TEST_P(PhysicsRaycast, FindsTheNearestSurface) {
  const RayCase& c = GetParam();
  World w;
  c.build(w);
  const auto hit = w.system<PhysicsSystem>().raycast(c.origin, c.direction);
  if (!c.hit) {
    // The name is streamed only when the check fails, which is just when hit holds a value, so a
    // proper miss never dereferences an empty result.
    EXPECT_FALSE(hit.has_value()) << hit->object->name();
    return;
  }
  // An assert, not an expect: it leaves the test here, since the lines below dereference hit.
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object->name(), c.hit);
  EXPECT_EQ(hit->collider, hit->object->getComponent<Collider>());
  EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
  // The direction is normalized because distance counts world units, not multiples of the vector
  // given: LongDirection passes {0, 0, 5} and still expects 9, with the point at z = 9.
  const glm::vec3 expected = c.origin + glm::normalize(c.direction) * c.distance;
  EXPECT_NEAR(glm::distance(hit->point, expected), 0.0f, 1e-4f);
}

// The box spans 9 to 11 along z and -1 to 1 along x and y. A ray from the origin along +z
// therefore meets it at 9, and one from x = -5 along +x at z = 10 meets the side x = -1 after 4.
void boxAhead(World& w) {
  addBox(w, "Box", {0, 0, 10}, {2, 2, 2}, false, false);
}

// A row's name becomes part of the test's name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PhysicsRaycast,
    ::testing::Values(
        RayCase{"Box", boxAhead, {0, 0, 0}, {0, 0, 1}, "Box", 9.0f},
        RayCase{"LongDirection", boxAhead, {0, 0, 0}, {0, 0, 5}, "Box", 9.0f},
        RayCase{"SlantedIntoSide", boxAhead, {-5, 0, 10}, {1, 0, 0}, "Box", 4.0f},
        RayCase{"Miss", boxAhead, {0, 0, 0}, {0, 1, 0}, nullptr, 0},
        RayCase{"Behind", boxAhead, {0, 0, 0}, {0, 0, -1}, nullptr, 0},
        RayCase{"Sphere",
                [](World& w) {
                  // addSphere starts from a unit box, which the ray would meet at 9.5; the
                  // expected 9 needs both the sphere shape and its radius of 1.
                  addSphere(w, "Ball", {0, 0, 10}, 1.0f, false, false);
                },
                {0, 0, 0},
                {0, 0, 1},
                "Ball",
                9.0f},
        // Off-centre by 0.6 on a unit sphere: enters at z = 10 - 0.8.
        RayCase{"SphereOffCentre",
                [](World& w) {
                  addSphere(w, "Ball", {0, 0, 10}, 1.0f, false, false);
                },
                {0.6f, 0, 0},
                {0, 0, 1},
                "Ball",
                9.2f},
        // A unit cube turned 45 degrees about y meets the ray with its edge, 0.7071 early.
        RayCase{"TurnedBox",
                [](World& w) {
                  addBox(w, "Turned", {0, 0, 10}, {1, 1, 1}, false, false)
                      .object->transform()
                      .setEulerAngles({0, 45, 0});
                },
                {0, 0, 0},
                {0, 0, 1},
                "Turned",
                10.0f - 0.70711f},
        RayCase{"TriggerIsHit",
                [](World& w) {
                  addBox(w, "Target", {0, 0, 10}, {2, 2, 2}, true, false);
                },
                {0, 0, 0},
                {0, 0, 1},
                "Target",
                9.0f},
        RayCase{"NearestOfSeveral",
                [](World& w) {
                  // Far is created first, so taking the first collider found would give the wrong
                  // answer. Aside is closer along z but spans x from 2 to 4, clear of the ray at x
                  // = 0.
                  addBox(w, "Far", {0, 0, 20}, {2, 2, 2}, false, false);
                  addBox(w, "Near", {0, 0, 10}, {2, 2, 2}, true, false);
                  addSphere(w, "Aside", {3, 0, 5}, 1.0f, false, false);
                },
                {0, 0, 0},
                {0, 0, 1},
                "Near",
                9.0f},
        // The arrow's own box holds the ray's origin; the ray goes on to the target.
        RayCase{"StartingInsideSkipsThatCollider",
                [](World& w) {
                  // Half its length is 0.25, so a test that counted the way out of a box would
                  // report Arrow at 0.25 instead of Box at 9.
                  addBox(w, "Arrow", {0, 0, 0}, {0.1f, 0.1f, 0.5f}, true, true);
                  boxAhead(w);
                },
                {0, 0, 0},
                {0, 0, 1},
                "Box",
                9.0f},
        RayCase{"SwitchedOffIsNotHit",
                [](World& w) {
                  // Covers both ways of being off: the collider alone, and its whole object. If
                  // either still counted, the ray would stop at 4 or at 6, short of the box.
                  addBox(w, "Off", {0, 0, 5}, {2, 2, 2}, false, false).collider->setEnabled(false);
                  addBox(w, "Hidden", {0, 0, 7}, {2, 2, 2}, false, false).object->setActive(false);
                  boxAhead(w);
                },
                {0, 0, 0},
                {0, 0, 1},
                "Box",
                9.0f},
        RayCase{"ScaleAndCentreCount",
                [](World& w) {
                  SceneObject* parent = w.createObject("Parent");
                  parent->transform().setLocalScale({2, 2, 2});
                  // addBox places the object in world space after parenting it, so the parent's
                  // scale leaves it at z = 10. The scale does double the centre offset to 2 and
                  // the half size to 1, which puts the front face at 10 + 2 - 1 = 11.
                  Made m = addBox(w, "Scaled", {0, 0, 10}, {1, 1, 1}, false, false, parent);
                  m.collider->center = {0, 0, 1};  // 2 units further in the world
                },
                {0, 0, 0},
                {0, 0, 1},
                "Scaled",
                11.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsRaycastInput, ADirectionOfZeroLengthHitsNothingAndSaysSo) {
  // The capture has to exist before the cast, or the warning would be gone by the time it is
  // looked for.
  log::Capture capture;
  World w;
  boxAhead(w);
  EXPECT_FALSE(w.system<PhysicsSystem>().raycast({0, 0, 0}, {0, 0, 0}).has_value());
  EXPECT_TRUE(capture.contains(log::Level::Warning, "raycast"));
}

}  // namespace
