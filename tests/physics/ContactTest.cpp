// Which pairs make trigger contacts, who hears them, and that each entering is heard once.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/log/Log.h"
#include "tests/physics/PhysicsFixture.h"

using namespace physics_test;
using Strings = std::vector<std::string>;

namespace {

struct PairCase {
  const char* name;
  bool aTrigger, aMoving, bTrigger, bMoving;
  bool contact;
};

class PhysicsContactPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(PhysicsContactPairs, OverlapMakesAContactOnlyWithATriggerAndAMover) {
  const PairCase& p = GetParam();
  World w;
  Made a = addBox(w, "A", {0, 0, 0}, {1, 1, 1}, p.aTrigger, p.aMoving);
  Made b = addBox(w, "B", {0.5f, 0, 0}, {1, 1, 1}, p.bTrigger, p.bMoving);
  w.step(kFrame);
  EXPECT_EQ(a.listener->heard, p.contact ? Strings{"B"} : Strings{});
  EXPECT_EQ(b.listener->heard, p.contact ? Strings{"A"} : Strings{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhysicsContactPairs,
    ::testing::Values(PairCase{"TriggerVolumeAndMovingSolid", true, false, false, true, true},
                      PairCase{"MovingTriggerAndStillSolid", true, true, false, false, true},
                      PairCase{"TwoMovingTriggers", true, true, true, true, true},
                      PairCase{"StillTriggerOverlappingStillSolid", true, false, false, false,
                               false},
                      PairCase{"TwoStillTriggers", true, false, true, false, false},
                      PairCase{"MovingSolidAndStillSolid", false, true, false, false, false},
                      PairCase{"TwoMovingSolids", false, true, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsContacts, EnteringIsHeardOnceUntilThePairSeparates) {
  World w;
  Made volume = addBox(w, "Volume", {0, 0, 0}, {2, 2, 2}, true, false);
  Made car = addBox(w, "Car", {0, 0, -5}, {1, 1, 1}, false, true);
  auto place = [&](float z) {
    car.object->transform().setPosition({0, 0, z});
    w.step(kFrame);
  };
  place(-5);
  place(0);  // a jump, but the pair only ever grows closer: one contact
  place(0.2f);
  place(0.4f);
  EXPECT_EQ(volume.listener->heard, Strings{"Car"});
  place(-5);  // leaves
  place(-5);
  place(0);  // and comes back
  EXPECT_EQ(volume.listener->heard, (Strings{"Car", "Car"}));
}

TEST(PhysicsContacts, SwitchedOffOrInactiveCollidersTakeNoPartAndEnterAgainWhenBack) {
  World w;
  Made volume = addBox(w, "Volume", {0, 0, 0}, {2, 2, 2}, true, false);
  Made car = addBox(w, "Car", {0, 0, 0}, {1, 1, 1}, false, true);
  w.step(kFrame);
  ASSERT_EQ(volume.listener->heard, Strings{"Car"});

  car.collider->setEnabled(false);
  w.step(kFrame);
  car.collider->setEnabled(true);  // back, still overlapping: a new entering
  w.step(kFrame);
  EXPECT_EQ(volume.listener->heard, (Strings{"Car", "Car"}));

  car.object->setActive(false);
  w.step(kFrame);
  w.step(kFrame);
  EXPECT_EQ(volume.listener->heard.size(), 2u);
  car.object->setActive(true);
  w.step(kFrame);
  EXPECT_EQ(volume.listener->heard.size(), 3u);

  volume.collider->setEnabled(false);
  car.object->transform().setPosition({0, 0, -5});
  w.step(kFrame);
  car.object->transform().setPosition({0, 0, 0});
  w.step(kFrame);
  EXPECT_EQ(volume.listener->heard.size(), 3u);
}

TEST(PhysicsContacts, OnlyEnabledComponentsOnActiveObjectsHearThem) {
  World w;
  Made volume = addBox(w, "Volume", {0, 0, 0}, {2, 2, 2}, true, false);
  auto* off = volume.object->addComponent<Listener>();
  off->setEnabled(false);
  addBox(w, "Car", {0, 0, 0}, {1, 1, 1}, false, true);
  w.step(kFrame);
  EXPECT_EQ(volume.listener->heard, Strings{"Car"});
  EXPECT_TRUE(off->heard.empty());
}

// A vehicle: a Mover on the root with the motion component, the hit collider on a child.
struct Vehicle {
  SceneObject* root;
  Listener* motion;
  Made hit;
};

Vehicle makeVehicle(World& w, glm::vec3 at) {
  SceneObject* root = w.createObject("Car");
  root->transform().setPosition(at);
  root->addComponent<Mover>();
  auto* motion = root->addComponent<Listener>();
  Made hit = addBox(w, "Hit", {0, 0, 0}, {1, 1, 2}, true, false, root);
  hit.object->transform().setLocalPosition({0, 0.5f, 0});
  return {root, motion, hit};
}

TEST(PhysicsContacts, PartsOfAMoverMoveWithItAndItsRootHearsThem) {
  World w;
  Vehicle car = makeVehicle(w, {0, 0, -10});
  // A second part overlapping the first: the same rigid thing, never a contact.
  Made body = addBox(w, "Body", {0, 0, 0}, {1, 1, 3}, true, false, car.root);
  body.object->transform().setLocalPosition({0, 0.5f, 0});
  Made fail = addBox(w, "failObj", {0, 0, 0}, {4, 4, 1}, true, false);
  w.step(kFrame);
  EXPECT_TRUE(car.motion->heard.empty());

  car.root->transform().setPosition({0, 0, 0});
  w.step(kFrame);
  EXPECT_EQ(car.hit.listener->heard, Strings{"failObj"});
  EXPECT_EQ(body.listener->heard, Strings{"failObj"});
  // The root hears each of its parts' contacts.
  EXPECT_EQ(car.motion->heard, (Strings{"failObj", "failObj"}));
  EXPECT_EQ(fail.listener->heard.size(), 2u);
}

TEST(PhysicsContacts, AMovingColliderMakesTheCollidersBelowItMoveToo) {
  World w;
  Made arrow = addBox(w, "Arrow", {0, 0, -10}, {0.05f, 0.05f, 0.5f}, true, true);
  Made tip = addBox(w, "Tip", {0, 0, 0}, {0.1f, 0.1f, 0.1f}, false, false, arrow.object);
  tip.object->transform().setLocalPosition({0, 0, 1});
  Made board = addBox(w, "Board", {0, 0, 0}, {2, 2, 0.05f}, true, false);
  w.step(kFrame);
  arrow.object->transform().setPosition({0, 0, -1});  // the tip, not the shaft, reaches it
  w.step(kFrame);
  EXPECT_EQ(board.listener->heard, Strings{"Tip"});
  EXPECT_EQ(arrow.listener->heard, Strings{"Board"});  // heard as the tip's mover
}

TEST(PhysicsContacts, AHandlerThatDestroysOrSwitchesOffThingsIsSafe) {
  // Two cars enter the same volume in one frame; the first contact destroys the second car
  // and switches the volume off: nothing more is delivered, and nothing dangles.
  class Wrecker : public Component {
   public:
    SceneObject* victim = nullptr;
    int calls = 0;

   protected:
    void onTriggerEnter(Collider&) override {
      ++calls;
      if (victim) victim->destroy();
      object().getComponent<Collider>()->setEnabled(false);
    }
  };
  World w;
  Made volume = addBox(w, "Volume", {0, 0, 0}, {4, 4, 4}, true, false);
  auto* wrecker = volume.object->addComponent<Wrecker>();
  Made first = addBox(w, "First", {0, 0, 0}, {1, 1, 1}, false, true);
  Made second = addBox(w, "Second", {0, 0, 1}, {1, 1, 1}, false, true);
  wrecker->victim = second.object;
  w.step(kFrame);
  EXPECT_EQ(wrecker->calls, 1);
  EXPECT_EQ(first.listener->heard, Strings{"Volume"});
  EXPECT_EQ(w.find("Second"), nullptr);
  w.step(kFrame);
}

TEST(PhysicsContacts, ARespawnDoneByAContactHandlerIsNotSwept) {
  // The vehicle drives along x = 0, reaches its respawn volume and is put back at the start
  // of another lane (x = 10). A fail volume between the lanes lies on the straight line from
  // the end of the first run to the new start, and on neither run.
  class Respawner : public Component {
   public:
    std::vector<std::string> heard;

   protected:
    void onTriggerEnter(Collider& other) override {
      heard.push_back(other.object().tag());
      if (other.object().compareTag("respawnCube")) transform().setPosition({10, 0, -20});
    }
  };
  World w;
  Vehicle car = makeVehicle(w, {0, 0, -20});
  auto* motion = car.root->addComponent<Respawner>();
  car.root->addComponent<Flier>()->velocity = {0, 0, 30};
  addBox(w, "Respawn", {5, 0, 20}, {20, 6, 1}, true, false).object->setTag("respawnCube");
  addBox(w, "Fail", {5, 0, 0}, {2, 6, 2}, true, false).object->setTag("failObj");
  for (int i = 0; i < 200; ++i) w.step(kFrame);
  EXPECT_GE(std::count(motion->heard.begin(), motion->heard.end(), "respawnCube"), 2);
  EXPECT_EQ(std::count(motion->heard.begin(), motion->heard.end(), "failObj"), 0);
}

TEST(PhysicsContacts, ResetSweepStopsATeleportFromSweeping) {
  World w;
  Made board = addBox(w, "Board", {0, 0, 0}, {2, 2, 0.05f}, true, false);
  Made car = addBox(w, "Car", {0, 0, -10}, {1, 1, 1}, false, true);
  w.step(kFrame);
  car.object->transform().setPosition({0, 0, 10});
  w.system<PhysicsSystem>().resetSweep(*car.object);
  w.step(kFrame);
  EXPECT_TRUE(board.listener->heard.empty());
  car.object->transform().setPosition({0, 0, -10});  // moved, not put: swept through
  w.step(kFrame);
  EXPECT_EQ(board.listener->heard, Strings{"Car"});
}

TEST(PhysicsContacts, AColliderComingBackOnIsNotSweptFromWhereItWentOff) {
  World w;
  Made board = addBox(w, "Board", {0, 0, 0}, {2, 2, 0.05f}, true, false);
  Made arrow = addBox(w, "Arrow", {0, 0, -10}, {0.1f, 0.1f, 0.5f}, true, true);
  w.step(kFrame);
  arrow.object->setActive(false);
  arrow.object->transform().setPosition({0, 0, 10});
  arrow.object->setActive(true);
  w.step(kFrame);
  EXPECT_TRUE(board.listener->heard.empty());
}

TEST(PhysicsContacts, ABrokenSizeIsLeftOutWithOneWarning) {
  log::Capture capture;
  World w;
  addBox(w, "Volume", {0, 0, 0}, {2, 2, 2}, true, false);
  Made bad = addBox(w, "Bad", {0, 0, 0}, {NAN, 1, 1}, false, true);
  Made good = addBox(w, "Good", {0, 0, 0}, {1, 1, 1}, false, true);
  w.step(kFrame);
  w.step(kFrame);
  EXPECT_TRUE(bad.listener->heard.empty());
  EXPECT_EQ(good.listener->heard, Strings{"Volume"});
  EXPECT_EQ(capture.count("not a number"), 1);
}

}  // namespace
