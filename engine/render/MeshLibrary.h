// Hands out one stable id per distinct mesh description, so identical shapes share one GPU
// mesh, and keeps each shape's local bounds for physics and picking.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/MeshDesc.h"
#include "engine/render/MeshGeometry.h"

namespace engine::render {

enum class MeshId : std::uint32_t { None = 0 };

class MeshLibrary {
 public:
  // The same description always gives the same id; ids are never reused or removed.
  MeshId add(const MeshDesc& desc);

  // Null for MeshId::None and for ids this library never gave out.
  const MeshDesc* desc(MeshId id) const;
  const Bounds* bounds(MeshId id) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    MeshDesc desc;
    Bounds bounds;
  };
  std::vector<Entry> entries_;  // id N lives at N-1
  std::unordered_map<MeshDesc, MeshId, MeshDescHash> ids_;
};

}  // namespace engine::render
