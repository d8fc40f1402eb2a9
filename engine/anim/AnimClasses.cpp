// Scene-file registration of the animation components.
#include "engine/anim/AnimClasses.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/anim/ParticleBurst.h"

namespace engine {

void registerAnimClasses() {
  auto& r = ClassRegistry::instance();
  r.add<Animator>("Animator");
  r.add<ClipPlayer>("ClipPlayer");
  r.add<ParticleBurst>("ParticleBurst");
}

}  // namespace engine
