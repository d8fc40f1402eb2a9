// Bends a bow's limbs and moves its string point by value tweens, for bows whose draw is played
// by an event rather than frame by frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

class BowBender : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> mainpoint;  // kept for the scenes that set it
  engine::Ref<engine::SceneObject> aim1;       // the string point, moved along its local x
  engine::Ref<engine::SceneObject> toprot;     // upper limb pivot, turned about its local z
  engine::Ref<engine::SceneObject> botrot;     // lower limb pivot

  void Pull();
  void Reset();
  void PointRun(float ft);
  // Whole degrees: a call by name with a fraction is rounded on the way in.
  void AngleRun(int ang);

  static void describe(engine::ClassBuilder& c);

 private:
  void setLimbAngle(float degrees);
};
