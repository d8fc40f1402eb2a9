// Distance scoring for both boards; the score rules are shared, only the loss per metre differs.
#include "gameplay/TargetBoard.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "engine/log/Log.h"
#include "gameplay/GameManager.h"
#include "gameplay/UIManager.h"

namespace board_scoring {

// Turns a hit point into a score from 0 to 100 by its distance from the board's centre, then shows
// it and adds it to the level. Both board components call scoreAt with their own loss per metre
// and pass the result to award.
std::optional<int> scoreAt(const engine::SceneObject& board, glm::vec3 pos, float perMetre) {
  if (board.childCount() == 0) {
    engine::log::warning("\"" + board.path() + "\" has no centre (first child) to score from");
    return std::nullopt;
  }
  const float d = glm::distance(pos, board.child(0)->transform().position());
  // Truncated, not rounded: 99.9 points are 99.
  const double raw = std::trunc(100.0 - static_cast<double>(d) * perMetre);
  // At 25 points per metre, 1.5 m gives 62.5, cut to 62; 5 m gives -25, raised to 0.
  return static_cast<int>(std::clamp(raw, 0.0, 100.0));
}

// The two steps are independent: without a UIManager the score still counts, and without a level
// it is still shown.
void award(int score) {
  if (UIManager::obj)
    UIManager::obj->ShowScore(score);
  else
    engine::log::warning("board: no UIManager to show the score");
  if (GameManager::singleton)
    GameManager::singleton->GetHittedScore(score);
  else
    engine::log::warning("board: no running level to add the score to");
}

}  // namespace board_scoring

void TargetBoard::describe(engine::ClassBuilder& c) {
  c.field("cpoint", &TargetBoard::cpoint);
  c.field("centerpoint", &TargetBoard::centerpoint);
  c.field("givenscore", &TargetBoard::givenscore);
  c.field("distanceValue", &TargetBoard::distanceValue);
  c.method("GetDistFromCenter", &TargetBoard::GetDistFromCenter);
}

void TargetBoard::GetDistFromCenter(glm::vec3 pos) {
  const auto score = board_scoring::scoreAt(object(), pos, static_cast<float>(distanceValue));
  // No centre means no score at all, and givenscore keeps its last value; a score of 0 does go on
  // to award.
  if (!score) return;
  givenscore = *score;
  board_scoring::award(givenscore);
}
