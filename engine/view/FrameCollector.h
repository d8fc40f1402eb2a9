// Gathers what one frame draws from the world: the active camera, the scene's look (light,
// fog), every visible mesh renderer and the UI, into the renderer's frame description.
#pragma once

#include <unordered_map>

#include "engine/core/World.h"
#include "engine/render/FrameData.h"
#include "engine/render/MeshLibrary.h"

namespace engine {

class MeshRenderer;

class FrameCollector {
 public:
  explicit FrameCollector(render::MeshLibrary& meshes) : meshes_(meshes) {}

  // Fills `out` (cleared first). Objects without an active camera draw nothing 3D.
  void collect(World& world, render::FrameData& out);

 private:
  render::MeshId meshFor(MeshRenderer& r);

  render::MeshLibrary& meshes_;
};

}  // namespace engine
