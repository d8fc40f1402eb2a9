// The intro scene's timer: 3 s of game time after its first frame the app goes on through the
// loading scene to the menu.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class FirstSceneController : public engine::Component {
 public:
  static constexpr float kSeconds = 3.0f;

  void loadNxtScene();

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
};
