// Fast movers are tested along their path: an arrow at 150 units/s meets a thin board at any
// frame rate, and the contacts of one frame come nearest first.
#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

using namespace physics_test;
using Strings = std::vector<std::string>;

namespace {

// A 0.5-long arrow flying along +z from the archer towards a 0.05-thick board; the board
// stands where neither frame rate leaves the arrow at a frame's end.
struct Shot {
  static constexpr float kBoardZ = 31.2f;
  World w;
  Made arrow;
  Made board;
  Shot() {
    arrow = addBox(w, "Arrow", {0, 1.5f, 0}, {0.05f, 0.05f, 0.5f}, true, true);
    arrow.object->addComponent<Flier>()->velocity = {0, 0, 150};
    board = addBox(w, "Board", {0, 1.5f, kBoardZ}, {2, 2, 0.05f}, true, false);
    board.object->setTag("Target");
  }
  bool boardOverlapsArrowNow() const {
    const float z = arrow.object->transform().position().z;
    return std::abs(z - kBoardZ) <= 0.25f + 0.025f;
  }
};

class PhysicsArrowThroughBoard : public ::testing::TestWithParam<int> {};

TEST_P(PhysicsArrowThroughBoard, TouchesTheBoardOnce) {
  const float dt = 1.0f / static_cast<float>(GetParam());
  Shot shot;
  bool everOverlappingAtAFrameEnd = false;
  for (int i = 0; i < GetParam(); ++i) {  // one second: the arrow ends 120 units past
    shot.w.step(dt);
    everOverlappingAtAFrameEnd |= shot.boardOverlapsArrowNow();
  }
  // Only a sweep can see it: at no frame's end does the arrow overlap the board.
  EXPECT_FALSE(everOverlappingAtAFrameEnd);
  EXPECT_EQ(shot.arrow.listener->heard, Strings{"Board"});
  EXPECT_EQ(shot.board.listener->heard, Strings{"Arrow"});
}

INSTANTIATE_TEST_SUITE_P(FramesPerSecond, PhysicsArrowThroughBoard, ::testing::Values(60, 15),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

TEST(PhysicsSweep, TheFirstFrameOfAColliderIsNotSwept) {
  // Placed past the board before its collider ever took part: no path to sweep yet.
  Shot shot;
  shot.arrow.object->transform().setPosition({0, 1.5f, 40});
  shot.arrow.object->getComponent<Flier>()->setEnabled(false);
  shot.w.step(1.0f / 15.0f);
  EXPECT_TRUE(shot.board.listener->heard.empty());
}

// Three boards in the arrow's path within one frame, created farthest first.
struct Gallery {
  World w;
  Made arrow;
  Gallery() {
    for (float z : {11.0f, 8.0f, 5.0f})
      addBox(w, "Board" + std::to_string(static_cast<int>(z)), {0, 0, z}, {2, 2, 0.05f}, true,
             false);
    arrow = addBox(w, "Arrow", {0, 0, 0}, {0.05f, 0.05f, 0.5f}, true, true);
    w.step(kFrame);
    arrow.object->transform().setPosition({0, 0, 15});
  }
};

TEST(PhysicsSweep, ContactsOfOneFrameComeNearestFirst) {
  Gallery g;
  g.w.step(kFrame);
  EXPECT_EQ(g.arrow.listener->heard, (Strings{"Board5", "Board8", "Board11"}));
}

TEST(PhysicsSweep, AnArrowThatStopsAtItsFirstContactTouchesOnlyTheNearest) {
  Gallery g;
  g.arrow.listener->switchOffCollider = true;
  g.w.step(kFrame);
  EXPECT_EQ(g.arrow.listener->heard, Strings{"Board5"});
  for (const char* far : {"Board8", "Board11"})
    EXPECT_TRUE(g.w.find(far)->getComponent<Listener>()->heard.empty()) << far;
}

TEST(PhysicsSweep, TwoMoversAreSweptAgainstEachOther) {
  // Head on, each fast enough to jump the other within one frame.
  World w;
  Made a = addSphere(w, "A", {0, 0, -10}, 0.2f, true, true);
  Made b = addSphere(w, "B", {0, 0, 10}, 0.2f, true, true);
  w.step(kFrame);
  a.object->transform().setPosition({0, 0, 10});
  b.object->transform().setPosition({0, 0, -10});
  w.step(kFrame);
  EXPECT_EQ(a.listener->heard, Strings{"B"});
  // Moving side by side, however fast, they never meet.
  World w2;
  Made c = addSphere(w2, "C", {0, 0, 0}, 0.2f, true, true);
  Made d = addSphere(w2, "D", {1, 0, 0}, 0.2f, true, true);
  w2.step(kFrame);
  c.object->transform().setPosition({0, 0, 50});
  d.object->transform().setPosition({1, 0, 50});
  w2.step(kFrame);
  EXPECT_TRUE(c.listener->heard.empty());
}

}  // namespace
