// The score a hit collider gives when an arrow touches it.
#pragma once

#include "engine/core/Component.h"

class targetValue : public engine::Component {
 public:
  int score = 0;

  static void describe(engine::ClassBuilder& c) { c.field("score", &targetValue::score); }
};
