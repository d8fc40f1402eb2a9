// Pulses the arrow counter, with the low-arrows warning sound on every pulse, for as long as
// the component stays enabled.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class scaleAnim : public engine::Component {
 public:
  float timeValue = 0.5f;   // seconds per half pulse
  float scaleValue = 1.1f;  // peak scale
  bool isStartAnim = false;

  void scaleIn();
  void scaleOut();

  static void describe(engine::ClassBuilder& c);

 protected:
  void onEnable() override;
  void onDisable() override;
};
