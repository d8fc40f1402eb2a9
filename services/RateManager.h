// The rating prompt's panels, as the ad scheduler opens them at its chosen step. The prompt's
// own buttons and its review mail come with the rating page.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

class RateManager : public engine::Component {
 public:
  static inline engine::Ref<RateManager> mee;

  engine::Ref<engine::SceneObject> Rateobjj;                    // the whole prompt
  std::vector<engine::Ref<engine::SceneObject>> InsideRateObj;  // its two inner panels

  // Shows the prompt on its first panel; false when the prompt has nothing to show.
  bool openPrompt();

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override { mee = this; }
};
