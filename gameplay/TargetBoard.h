// Scores a point on a round board by its distance from the board's centre (the first child of
// the board's object), losing `distanceValue` points per metre.
#pragma once

#include <glm/vec3.hpp>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

class TargetBoard : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> cpoint;  // kept for the scenes that set it
  glm::vec3 centerpoint{0.0f};              // likewise
  int givenscore = 0;                       // the last score given
  int distanceValue = 25;

  void GetDistFromCenter(glm::vec3 pos);

  static void describe(engine::ClassBuilder& c);
};

namespace board_scoring {

// 100 less `perMetre` points for every metre from the centre, cut to a whole number towards
// zero, then kept within 0..100. Nothing when the board's object has no centre child.
std::optional<int> scoreAt(const engine::SceneObject& board, glm::vec3 pos, float perMetre);
// Shows the score and adds it to the level.
void award(int score);

}  // namespace board_scoring
