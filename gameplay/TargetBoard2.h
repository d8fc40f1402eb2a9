// The tighter board: 50 points lost per metre from the centre (its first child), so only hits
// within 2 m score at all.
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

class TargetBoard2 : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> cpoint;  // kept for the scenes that set it
  glm::vec3 centerpoint{0.0f};              // likewise
  int givenscore = 0;                       // the last score given

  void GetDistFromCenter(glm::vec3 pos);

  static void describe(engine::ClassBuilder& c);
};
