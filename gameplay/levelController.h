// Picks the arrangement of the current level number inside a level scene and wakes it; the
// arrangement brings its own targets and level rules.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/time/Routine.h"

class levelController : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> levels;  // one per level, all inactive
  int startIndex = 1;                                    // the level number of levels[0]

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;

 private:
  engine::Routine leaveForMissingLevel();
};
