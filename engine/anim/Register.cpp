// The class names scene files use for the animation components.
#include "engine/anim/Register.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/anim/ParticleBurst.h"
#include "engine/core/Reflect.h"

namespace engine {

void registerAnimClasses() {
  auto& r = ClassRegistry::instance();
  r.add<Animator>("Animator");
  r.add<ClipPlayer>("ClipPlayer");
  r.add<ParticleBurst>("ParticleBurst");
}

}  // namespace engine
