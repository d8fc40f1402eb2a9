// The follow camera: placed beside a released arrow, it chases it frame by frame and, once told
// to stop, stays where it is and only watches it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

class ArrowAimer : public engine::Component {
 public:
  bool isstarted = false;                    // chasing
  engine::Ref<engine::SceneObject> targett;  // the arrow followed

  void StartAiming(engine::SceneObject* tt);
  void StopAim();

  static void describe(engine::ClassBuilder& c);

 protected:
  void update() override;
};
