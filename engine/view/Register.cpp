// The class names scene files use for the scene-side view components.
#include "engine/view/Register.h"

#include "engine/core/Reflect.h"
#include "engine/view/Camera.h"
#include "engine/view/MeshRenderer.h"

namespace engine {

void registerViewClasses() {
  auto& r = ClassRegistry::instance();
  r.add<MeshRenderer>("MeshRenderer");
  r.add<RenderSettings>("RenderSettings");
  r.add<Camera>("Camera");
}

}  // namespace engine
