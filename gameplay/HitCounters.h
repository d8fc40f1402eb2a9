// How many hits a kind group still takes before it counts as destroyed (big balloons, planes,
// plane targets; vehicles keep theirs with their motion).
#pragma once

#include "engine/core/Component.h"

class bigBaloonController : public engine::Component {
 public:
  int targerHitCount = 2;

  static void describe(engine::ClassBuilder& c) {
    c.field("targerHitCount", &bigBaloonController::targerHitCount);
  }
};

class planeController : public engine::Component {
 public:
  int targerHitCount = 2;

  static void describe(engine::ClassBuilder& c) {
    c.field("targerHitCount", &planeController::targerHitCount);
  }
};

class planeTargetController : public engine::Component {
 public:
  int targerHitCount = 1;

  static void describe(engine::ClassBuilder& c) {
    c.field("targerHitCount", &planeTargetController::targerHitCount);
  }
};
