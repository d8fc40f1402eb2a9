// The CPU geometry of a mesh description: vertices, normals and indices, and its bounds, so
// shapes can be checked without a GPU and the renderer uploads what was checked.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/MeshDesc.h"

namespace engine::render {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;  // (0,0) is the top-left of a texture image
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles; cross(b-a, c-a) points along the normal
  bool closed = true;                  // no visible inside, so back faces may be culled
};

struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 centre() const { return (min + max) * 0.5f; }
  glm::vec3 size() const { return max - min; }
};

// Out-of-range values in a hand-built description are clamped, never trusted.
MeshData generate(const MeshDesc& desc);

// The box that holds the ideal shape; it holds the generated mesh as well.
Bounds localBounds(const MeshDesc& desc);
Bounds boundsOf(const MeshData& mesh);

}  // namespace engine::render
