// A level's objective as the level designer writes it: the arrows allowed, the score to reach
// and the target objects that must all be hit.
#pragma once

#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

struct LevelTarget {
  // Arrows left: lowered by one per finished shot (never below 0), raised by the continue offer.
  int ArrowCount = 0;
  // 0 or less: the level has no score objective.
  int TargetReachScore = 0;
  // Empty: the level has no hit-list objective.
  std::vector<engine::Ref<engine::SceneObject>> HitObjects;

  static void describe(engine::StructBuilder<LevelTarget>& b) {
    b.field("ArrowCount", &LevelTarget::ArrowCount);
    b.field("TargetReachScore", &LevelTarget::TargetReachScore);
    b.field("HitObjects", &LevelTarget::HitObjects);
  }
};
