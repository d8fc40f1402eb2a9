// Registration of the scene-side view components.
#include "engine/view/MeshRenderer.h"

namespace engine {

void registerViewClasses() {
  auto& r = ClassRegistry::instance();
  r.add<MeshRenderer>("MeshRenderer");
  r.add<RenderSettings>("RenderSettings");
}

}  // namespace engine
