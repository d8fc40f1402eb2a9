// The class names scene files use for the physics components.
#include "engine/physics/Register.h"

#include "engine/core/Reflect.h"
#include "engine/physics/Collider.h"

namespace engine {

void registerPhysicsClasses() {
  auto& r = ClassRegistry::instance();
  r.add<Collider>("Collider");
  r.add<Mover>("Mover");
}

}  // namespace engine
