// Vehicle motion: drives a fixed step every frame, comes round again through a "respawnCube"
// volume, fails the level at a "failObj" volume, and stops reacting once destroyed.
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

class TargetAnimate2 : public engine::Component {
 public:
  glm::vec3 respawnPos{0.0f};  // captured on the first frame
  float moveX = 0.0f;          // world units per frame
  float moveY = 0.0f;
  float moveZ = 0.0f;
  bool isStopAnim = false;       // the next trigger contact stops the vehicle
  bool stopMoving = false;       // halts the normal step
  bool isTargetReached = false;  // destroyed: a second step per frame, contacts ignored
  engine::Ref<engine::SceneObject> respawnObj;  // optional: the respawn takes its world x

  void respawn();

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
  void update() override;
  void onTriggerEnter(engine::Collider& other) override;
};
