// Makes the physics components known to scene files by name.
#pragma once

namespace engine {

// Collider, Mover.
void registerPhysicsClasses();

}  // namespace engine
