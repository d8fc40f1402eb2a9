// Makes the animation components known to scene files by name.
#pragma once

namespace engine {

// Animator, ClipPlayer, ParticleBurst.
void registerAnimClasses();

}  // namespace engine
