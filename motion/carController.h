// A vehicle's horn, hooting now and then, and the hits it takes before it counts as destroyed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class carController : public engine::Component {
 public:
  int targerHitCount = 2;  // lowered by level play on each hit

  void playSoundHorn();

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
  void onDisable() override;
};
