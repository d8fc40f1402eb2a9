// Vehicle drive, respawn and fail. The step is per frame, not per second, so vehicles keep
// driving while the game is paused, as the level design counts on; but they set out only when
// play begins.
#include "motion/TargetAnimate2.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "gameplay/GameManager.h"
#include "gameplay/UIManager.h"

void TargetAnimate2::describe(engine::ClassBuilder& c) {
  c.field("respawnPos", &TargetAnimate2::respawnPos);
  c.field("moveX", &TargetAnimate2::moveX);
  c.field("moveY", &TargetAnimate2::moveY);
  c.field("moveZ", &TargetAnimate2::moveZ);
  c.field("isStopAnim", &TargetAnimate2::isStopAnim);
  c.field("stopMoving", &TargetAnimate2::stopMoving);
  c.field("isTargetReached", &TargetAnimate2::isTargetReached);
  c.field("respawnObj", &TargetAnimate2::respawnObj);
  c.method("respawn", &TargetAnimate2::respawn);
}

void TargetAnimate2::start() {
  stopMoving = false;
  respawnPos = transform().position();
}

void TargetAnimate2::update() {
  // A vehicle sets out when play begins: none can get through while the objective is read.
  if (GameManager::waitingToBegin()) return;
  const glm::vec3 step(moveX, moveY, moveZ);
  if (!stopMoving) transform().translate(step, true);
  if (isTargetReached) transform().translate(step, true);
}

void TargetAnimate2::onTriggerEnter(engine::Collider& other) {
  if (isTargetReached) return;
  if (isStopAnim) {
    stopMoving = true;
    return;
  }
  if (other.object().compareTag("respawnCube")) {
    respawn();
  } else if (other.object().compareTag("failObj")) {
    if (GameManager* gm = GameManager::mee.get()) gm->loss = GameManager::Loss::VehicleThrough;
    if (UIManager::obj)
      UIManager::obj->ShowFail();
    else
      engine::log::error("TargetAnimate2: \"" + object().path() +
                         "\" reached its fail volume but there is no UIManager to fail the level");
  }
}

void TargetAnimate2::respawn() {
  glm::vec3 to = respawnPos;
  if (respawnObj) to.x = respawnObj->transform().position().x;
  transform().setPosition(to);
  // Put back, not driven back: the way home must not sweep through anything.
  if (auto* physics = world().findSystem<engine::PhysicsSystem>()) physics->resetSweep(object());
}
