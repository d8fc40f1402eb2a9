// Balloon motion: sways to a point and back until hit, then floats up out of sight and goes.
#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class TargetAnimate : public engine::Component {
 public:
  glm::vec3 finalpos{0.0f};  // world point of the far end of the sway
  float time = 1.0f;         // seconds of one sway leg, and of the float-away
  float delay = 0.0f;        // seconds before the sway starts
  std::string animtype = "translate";
  bool isStopAnim = false;  // set when hit; true at the first frame means no sway at all

  // The balloon was hit: stop swaying, rise to y 150 and be gone `time` seconds from now.
  void moveBaloonToTop();

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
};
