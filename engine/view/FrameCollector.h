// Gathers what one frame draws from the world: the active camera, the scene's look (light,
// fog), every visible mesh renderer and the UI, into the renderer's frame description.
#pragma once

#include <cstdint>
#include <unordered_map>

#include <glm/mat4x4.hpp>

#include "engine/core/World.h"
#include "engine/render/FrameData.h"
#include "engine/render/MeshLibrary.h"

namespace engine {

class MeshRenderer;

class FrameCollector {
 public:
  explicit FrameCollector(render::MeshLibrary& meshes) : meshes_(meshes) {}

  // Fills `out` (cleared first, keeping its lists' storage). Objects without an active camera
  // draw nothing 3D.
  void collect(World& world, render::FrameData& out);

 private:
  render::MeshId meshFor(MeshRenderer& r);
  // The scenes of the UI's viewports (ViewCollector.cpp), after the UI's draws: every
  // renderer below a viewport is claimed for this pass, drawn in it or not at all.
  void collectViews(World& world, render::FrameData& out);
  void collectView(SceneObject& object, const glm::mat4& parent, render::FrameData* view);

  render::MeshLibrary& meshes_;
  std::uint64_t pass_ = 0;
  std::vector<MeshRenderer*> renderers_;  // kept from frame to frame
};

}  // namespace engine
