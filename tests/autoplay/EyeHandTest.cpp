// The eye bot's hand against a bow of the game's own rules, seen as the eye sees it: the drag
// moves a glide point, the view glides a thousandth of the way each frame and may stop at an
// edge, and the hand sees only the gap to its point and how fast the view sweeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "app/AutoplayEye.h"

namespace {

constexpr float kPerUnit = 69.0f;  // screen pixels per unit of the glide point, ten metres out

struct Bow {
  glm::vec2 glideTo{0.0f};  // units
  glm::vec2 aim{0.0f};      // units
  float edge = 1e9f;        // the aim may not go right of this
  glm::vec2 screen() const { return aim * kPerUnit; }
  void frame(glm::vec2 drag) {
    glideTo += 0.5f * drag;
    aim += (glideTo - aim) * 0.001f;
    aim.x = std::min(aim.x, edge);
  }
};

app::CrosshairHand feltHand() {
  return app::CrosshairHand(kPerUnit * 0.5f * 0.001f, kPerUnit * 0.5f);
}

// Runs the hand for `frames` frames towards a point that starts at `point` and moves at `speed`
// pixels a frame; gives the gap seen last and the largest gap once it was first closed.
struct Steered {
  float gap = 0;
  float overshoot = 0;
  int closedAt = -1;
};
Steered steer(Bow& bow, app::CrosshairHand& hand, glm::vec2 point, glm::vec2 speed, int frames) {
  Steered r;
  glm::vec2 last = bow.screen();
  bool first = true;
  for (int i = 0; i < frames; ++i) {
    const glm::vec2 now = bow.screen();
    const glm::vec2 sweep = first ? glm::vec2(0.0f) : now - last;
    first = false;
    last = now;
    const glm::vec2 gap = point - now;
    const float g = glm::length(gap);
    r.gap = g;
    if (r.closedAt >= 0) r.overshoot = std::max(r.overshoot, g);
    if (r.closedAt < 0 && g < 2.0f) r.closedAt = i;
    const glm::vec2 d = hand.drag(gap, sweep, speed);
    hand.moved(d);
    bow.frame(d);
    point += speed;
  }
  return r;
}

TEST(EyeHand, BringsTheCrosshairOntoAStillPointAndHoldsItThere) {
  Bow bow;
  auto hand = feltHand();
  const Steered r = steer(bow, hand, {300, -120}, {0, 0}, 400);
  EXPECT_GE(r.closedAt, 0) << "never reached";
  EXPECT_LT(r.closedAt, 200);
  EXPECT_LT(r.overshoot, 6.0f);
  EXPECT_LT(r.gap, 1.0f);
  EXPECT_FALSE(hand.stuck());
}

TEST(EyeHand, KeepsUpWithAMovingPoint) {
  Bow bow;
  auto hand = feltHand();
  const Steered r = steer(bow, hand, {-150, 40}, {2.5f, 0}, 500);
  EXPECT_GE(r.closedAt, 0);
  EXPECT_LT(r.gap, 2.0f);
}

TEST(EyeHand, FindsTheEdgeOfTheViewAndKnowsHowFarItDraggedPastIt) {
  Bow bow;
  bow.edge = 2.0f;  // 138 pixels to the right, and no further
  auto hand = feltHand();
  steer(bow, hand, {400, 0}, {0, 0}, 300);
  EXPECT_TRUE(hand.stuck());
  // Everything dragged beyond where the view stands is wind-up; a grip the other way takes it
  // back, and the next draw turns at once.
  const glm::vec2 windup = hand.windup();
  EXPECT_GT(windup.x, 100.0f);
  EXPECT_NEAR(windup.x, 2.0f * (bow.glideTo.x - bow.aim.x), 0.1f * windup.x);
  hand.takeBack(-windup);
  bow.glideTo -= 0.5f * windup;
  hand.beginDraw();
  bow.edge = 1e9f;
  const Steered back = steer(bow, hand, bow.screen() + glm::vec2(-100, 0), {0, 0}, 300);
  EXPECT_GE(back.closedAt, 0);
  EXPECT_LT(back.closedAt, 200);
}

}  // namespace
