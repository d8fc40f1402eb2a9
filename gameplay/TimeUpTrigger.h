// An invisible volume whose contact ends the attempt: play pauses and the continue offer opens.
// Its object must be named "TimeUpTrigger" so that the arrow's aim ray looks through it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class TimeUpTrigger : public engine::Component {
 public:
  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
  void onTriggerEnter(engine::Collider& other) override;
};
