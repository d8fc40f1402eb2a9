// The tighter board's scoring, through the rules shared with TargetBoard.
#include "gameplay/TargetBoard2.h"

#include "gameplay/TargetBoard.h"

namespace {
// Scores hits on the board that loses 50 points per metre, through the functions TargetBoard uses:
// 0.5 m from the centre gives 75.
constexpr float kPointsPerMetre = 50.0f;
}

void TargetBoard2::describe(engine::ClassBuilder& c) {
  c.field("cpoint", &TargetBoard2::cpoint);
  c.field("centerpoint", &TargetBoard2::centerpoint);
  c.field("givenscore", &TargetBoard2::givenscore);
  c.method("GetDistFromCenter", &TargetBoard2::GetDistFromCenter);
}

void TargetBoard2::GetDistFromCenter(glm::vec3 pos) {
  const auto score = board_scoring::scoreAt(object(), pos, kPointsPerMetre);
  // Without a centre child nothing is awarded and givenscore keeps its last value.
  if (!score) return;
  givenscore = *score;
  board_scoring::award(givenscore);
}
