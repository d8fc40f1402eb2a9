// Makes the scene-side view components known to scene files by name.
#pragma once

namespace engine {

// MeshRenderer, RenderSettings, Camera.
void registerViewClasses();

}  // namespace engine
