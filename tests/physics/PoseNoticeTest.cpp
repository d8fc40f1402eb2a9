// The contact pass works out again only the colliders the scene lists as moved: every way of
// setting a pose must reach it, or a moving part would keep meeting things where it used to be.
#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

using namespace physics_test;

namespace {

// A car (a Mover) whose body sits on a chassis below it, at z = 0, and a thin still gate at
// z = 5 that the body has to pass through in one frame to reach z = 10.
struct Road {
  World w;
  SceneObject* car = w.createObject("Car");
  SceneObject* chassis = w.createObject("Chassis", car);
  Made body = addBox(w, "Body", {0, 0, 0}, glm::vec3(0.5f), false, false, chassis);
  Made gate = addBox(w, "Gate", {0, 0, 5}, {4, 4, 0.1f}, true, false);
  SceneObject* lot = w.createObject("Lot");

  Road() { car->addComponent<Mover>(); }
};

struct Path {
  const char* name;
  void (*apply)(Road&);
};

const Path kPaths[] = {
    {"root moved",
     [](Road& r) {
       r.car->transform().setPosition({0, 0, 10});
     }},
    {"middle local set",
     [](Road& r) {
       r.chassis->transform().setLocalPosition({0, 0, 10});
     }},
    {"own local set",
     [](Road& r) {
       r.body.object->transform().setLocalPosition({0, 0, 10});
     }},
    {"teleported",
     [](Road& r) {
       r.body.object->transform().setPosition({0, 0, 10});
     }},
    {"translated",
     [](Road& r) {
       r.body.object->transform().translate({0, 0, 10}, true);
     }},
    {"root turned about a far pivot",
     [](Road& r) {
       r.car->transform().setPosition({0, 0, 5});
       r.chassis->transform().setLocalPosition({0, 0, -5});
       r.car->transform().setLocalEulerAngles({0, 180, 0});  // body from z = 0 round to 10
     }},
    {"root scaled",
     [](Road& r) {
       r.chassis->transform().setLocalPosition({0, 0, 1});
       r.car->transform().setLocalScale(glm::vec3(10.0f));  // body from z = 1 to 10
     }},
    {"re-parented onto a moved object",
     [](Road& r) {
       r.lot->transform().setPosition({0, 0, 10});
       r.chassis->setParent(r.lot, false);  // taking the lot's place
       r.lot->addComponent<Mover>();        // and a new mover above it
     }},
};

class PoseNotices : public ::testing::TestWithParam<Path> {};

TEST_P(PoseNotices, EveryWayOfSettingAPoseIsSweptThroughTheGate) {
  Road r;
  r.w.step(kFrame);
  r.w.step(kFrame);
  ASSERT_TRUE(r.body.listener->heard.empty());
  GetParam().apply(r);
  r.w.step(kFrame);
  EXPECT_EQ(r.body.listener->heard, (std::vector<std::string>{"Gate"}));
  EXPECT_EQ(r.gate.listener->heard, (std::vector<std::string>{"Body"}));
  // And the kept shape is where the pose put it: a ray down the road meets the body at 10.
  r.gate.collider->setEnabled(false);
  const auto hit = r.w.system<PhysicsSystem>().raycast({0, 0, 20}, {0, 0, -1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, r.body.object);
  EXPECT_GT(hit->point.z, 9.5f);  // its near face: half its size beyond its centre at 10
  EXPECT_LT(hit->point.z, 13.0f);
}

INSTANTIATE_TEST_SUITE_P(Paths, PoseNotices, ::testing::ValuesIn(kPaths), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// Objects listed as moved and destroyed before the pass, with colliders and without, and a
// collider that goes while the car it rides on moves: nothing dangles, the rest still meet.
TEST(PoseNoticesLifetime, ObjectsDestroyedAfterMovingAreLeftOut) {
  Road r;
  SceneObject* doomed = r.w.createObject("Doomed", r.chassis);
  Made doomedBox = addBox(r.w, "DoomedBox", {0, 0, 0}, glm::vec3(0.5f), true, false, doomed);
  r.w.step(kFrame);
  doomed->transform().setLocalPosition({0, 0, 1});
  doomedBox.object->transform().setLocalPosition({0, 0, 1});
  doomed->destroy();
  r.w.flushEndOfFrame();
  r.car->transform().setPosition({0, 0, 10});
  r.w.step(kFrame);
  EXPECT_EQ(r.body.listener->heard, (std::vector<std::string>{"Gate"}));
}

// A world's pose list without any physics to take it stays empty: nothing piles up.
TEST(PoseNoticesLifetime, NothingIsListedWithoutAWatcher) {
  World w;
  SceneObject* o = w.createObject("Lone");
  for (int i = 0; i < 3; ++i) o->transform().setPosition({0, 0, static_cast<float>(i)});
  EXPECT_TRUE(w.poseChanges().empty());
}

}  // namespace
