// A released arrow: flies straight along the view, resolves its first trigger contact (a hit
// that sticks, a pot or fruit that bursts, or a miss), gives up when it meets nothing, and a
// second after either finishes the shot with the level.
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Collider;
}

class Arrow : public engine::Component {
 public:
  bool started = false;                               // flying
  glm::vec3 direct{0.0f};                             // unit flight direction
  glm::vec3 aimpoint{0.0f};                           // what the aim ray met at release, or zero
  engine::Ref<engine::SceneObject> hittedto;          // the hit collider touched, if any
  bool stopMovement = false;                          // also ends contact handling
  engine::Ref<engine::SceneObject> checkTargetArrow;  // kept for the scenes that set it
  glm::vec3 aimPosition{0.0f};                        // where the arrow was at release
  int givenScore = 0;
  bool isSlowMotion = false;  // starts slow and speeds up (the last two arrows)
  int vel = 110;              // metres per second
  int backcounter = 0;

  void StartAim(glm::vec3 dir);
  glm::vec3 GetAimPoint();
  glm::vec3 GetAimTarget();
  void GetAimTarget(engine::SceneObject* HitedObj);
  void forceStop();
  void CamSwitchBack();

  static void describe(engine::ClassBuilder& c);

 protected:
  void update() override;
  void onTriggerEnter(engine::Collider& other) override;

 private:
  void settleInto(const engine::Collider& face);
};
