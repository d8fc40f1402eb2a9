// Colliders keep their world shape between passes while nothing they depend on changes: every
// kind of change (own pose, an ancestor's, re-parenting, a field set straight on the collider,
// a mover appearing above it) must still be seen by rays and by the next contact pass.
#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

using namespace physics_test;

namespace {

// A still trigger box, a child of a holder under a root, 10 ahead of the origin along +z.
struct Scene {
  World w;
  SceneObject* root = w.createObject("Root");
  SceneObject* holder = w.createObject("Holder", root);
  Made box = addBox(w, "Box", {0, 0, 10}, glm::vec3(2.0f), true, false, holder);
  SceneObject* elsewhere = w.createObject("Elsewhere");

  PhysicsSystem& physics() { return w.system<PhysicsSystem>(); }
  // Distance along +z from the origin to the box, or -1 when the ray misses it.
  float distance() {
    const auto hit = physics().raycast({0, 0, 0}, {0, 0, 1});
    return hit ? hit->distance : -1.0f;
  }
};

struct Change {
  const char* name;
  void (*apply)(Scene&);
  float distance;  // what the ray finds afterwards
};

const Change kChanges[] = {
    {"nothing", [](Scene&) {}, 9.0f},
    {"own position",
     [](Scene& s) {
       s.box.object->transform().setPosition({0, 0, 20});
     },
     19.0f},
    {"own scale", [](Scene& s) { s.box.object->transform().setLocalScale(glm::vec3(4.0f)); }, 6.0f},
    {"parent moved",
     [](Scene& s) {
       s.holder->transform().setLocalPosition({0, 0, 5});
     },
     14.0f},
    {"grandparent turned away",
     [](Scene& s) {
       s.root->transform().setLocalEulerAngles({0, 90, 0});
     },
     -1.0f},
    {"grandparent scaled", [](Scene& s) { s.root->transform().setLocalScale(glm::vec3(2.0f)); },
     18.0f},
    {"re-parented keeping its place",
     [](Scene& s) {
       s.elsewhere->transform().setPosition({0, 0, 30});
       s.box.object->setParent(s.elsewhere, true);
     },
     9.0f},
    {"re-parented taking the new parent's place",
     [](Scene& s) {
       s.elsewhere->transform().setPosition({0, 0, 30});
       s.box.object->setParent(s.elsewhere, false);
     },
     39.0f},
    {"size set on the collider", [](Scene& s) { s.box.collider->size = glm::vec3(6.0f); }, 7.0f},
    {"centre set on the collider",
     [](Scene& s) {
       s.box.collider->center = {0, 0, 3};
     },
     12.0f},
    {"made a sphere",
     [](Scene& s) {
       s.box.collider->shape = ColliderShape::Sphere;
       s.box.collider->radius = 3.0f;
     },
     7.0f},
    {"switched off and on after a move",
     [](Scene& s) {
       s.box.collider->setEnabled(false);
       s.box.object->transform().setPosition({0, 0, 50});
       s.box.collider->setEnabled(true);
     },
     49.0f},
};

class KeptShapes : public ::testing::TestWithParam<Change> {};

TEST_P(KeptShapes, RaysSeeEveryChange) {
  Scene s;
  s.w.step(kFrame);
  ASSERT_FLOAT_EQ(s.distance(), 9.0f);
  GetParam().apply(s);
  EXPECT_NEAR(s.distance(), GetParam().distance, 1e-4f);
  s.w.step(kFrame);  // and the contact pass's copy agrees
  EXPECT_NEAR(s.distance(), GetParam().distance, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Changes, KeptShapes, ::testing::ValuesIn(kChanges), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// A still box that a moving one reaches only after the box itself has been moved into its path
// by its parent: the kept grid of still colliders must follow.
TEST(KeptShapesContacts, AStillBoxMovedByItsParentIsMetWhereItIsNow) {
  World w;
  SceneObject* holder = w.createObject("Holder");
  Made target = addBox(w, "Target", {0, 0, 40}, glm::vec3(1.0f), true, false, holder);
  Made probe = addBox(w, "Probe", {0, 0, 10}, glm::vec3(0.5f), false, true);
  for (int i = 0; i < 5; ++i) w.step(kFrame);
  EXPECT_TRUE(probe.listener->heard.empty());
  holder->transform().setPosition({0, 0, -30});  // the target now sits at the probe's z
  w.step(kFrame);
  EXPECT_EQ(probe.listener->heard, (std::vector<std::string>{"Target"}));
  EXPECT_EQ(target.listener->heard, (std::vector<std::string>{"Probe"}));
}

// A collider that turns into a mover's part when a Mover is switched on above it: its contacts
// reach the mover, and it stops pairing with its fellow parts.
TEST(KeptShapesContacts, AMoverSwitchedOnAboveAColliderIsItsMoverFromThen) {
  World w;
  SceneObject* car = w.createObject("Car");
  auto* mover = car->addComponent<Mover>();
  mover->setEnabled(false);
  auto* carEars = car->addComponent<Listener>();
  Made body = addBox(w, "Body", {0, 0, 0}, glm::vec3(1.0f), false, false, car);
  Made gate = addBox(w, "Gate", {0, 0, 0}, glm::vec3(1.0f), true, false);
  w.step(kFrame);
  EXPECT_TRUE(body.listener->heard.empty());  // two still ones never touch
  mover->setEnabled(true);
  w.step(kFrame);
  EXPECT_EQ(body.listener->heard, (std::vector<std::string>{"Gate"}));
  EXPECT_EQ(carEars->heard, (std::vector<std::string>{"Gate"}));
  EXPECT_EQ(gate.listener->heard, (std::vector<std::string>{"Body"}));
}

}  // namespace
