// Mesh description to id table.
#include "engine/render/MeshLibrary.h"

namespace engine::render {

// Gives each distinct description one id and stores its bounds beside it. An equal description
// gets its earlier id back; a new one is numbered after the push, so ids start at 1.
MeshId MeshLibrary::add(const MeshDesc& desc) {
  if (auto it = ids_.find(desc); it != ids_.end()) return it->second;
  entries_.push_back({desc, localBounds(desc)});
  auto id = static_cast<MeshId>(entries_.size());
  ids_.emplace(desc, id);
  return id;
}

const MeshDesc* MeshLibrary::desc(MeshId id) const {
  auto index = static_cast<std::size_t>(id);
  // Id 0 and ids past the end give null.
  return index >= 1 && index <= entries_.size() ? &entries_[index - 1].desc : nullptr;
}

const Bounds* MeshLibrary::bounds(MeshId id) const {
  auto index = static_cast<std::size_t>(id);
  return index >= 1 && index <= entries_.size() ? &entries_[index - 1].bounds : nullptr;
}

}  // namespace engine::render
