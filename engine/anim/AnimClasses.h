// Scene-file registration of the animation components.
#pragma once

namespace engine {

// Adds "Animator", "ClipPlayer" and "ParticleBurst" to the class registry.
void registerAnimClasses();

}  // namespace engine
