// Shows the bow the player chose among the five of the archer and seats the held arrow on it.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

class bowSelection : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> bows;  // bow number k is bows[k - 1]
  engine::Ref<engine::SceneObject> arrowObj;           // the held arrow

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
};
