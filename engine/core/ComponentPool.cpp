// Chunked slot storage for components.
#include "engine/core/ComponentPool.h"

#include <algorithm>
#include <functional>

#include "engine/core/Component.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace engine {

namespace {
// Small first chunks keep the many classes with one or two components cheap; doubling up to
// this size keeps big scenes in few, long runs. A class bigger than a chunk gets one per slot.
constexpr std::size_t kFirstChunkSlots = 4;
constexpr std::size_t kMostChunkBytes = 64 * 1024;
}  // namespace

ComponentPool::ComponentPool(std::size_t slotSize, std::size_t slotAlign)
    : stride_((std::max(slotSize, std::size_t{1}) + slotAlign - 1) / slotAlign * slotAlign),
      align_(slotAlign) {}

ComponentPool::~ComponentPool() {
  freeChunks();
}

void* ComponentPool::acquire() {
  std::lock_guard lock(mutex_);
  void* slot = nullptr;
  if (!free_.empty()) {
    std::pop_heap(free_.begin(), free_.end(), std::greater<void*>{});
    slot = free_.back();
    free_.pop_back();
  } else {
    if (chunks_.empty() || usedInLast_ == chunks_.back().slots) {
      const std::size_t most = std::max(std::size_t{1}, kMostChunkBytes / stride_);
      const std::size_t slots =
          std::min(most, chunks_.empty() ? kFirstChunkSlots : chunks_.back().slots * 2);
      auto* memory =
          static_cast<std::byte*>(::operator new (slots* stride_, std::align_val_t{align_}));
      // Reserved before the chunk joins, so that releasing later never has to grow the list.
      free_.reserve(free_.size() + slots);
      chunks_.push_back({memory, slots});
      usedInLast_ = 0;
      // Slots not handed out are out of bounds for the sanitizer, as freed heap blocks are.
      ASAN_POISON_MEMORY_REGION(memory, slots * stride_);
    }
    slot = chunks_.back().memory + usedInLast_ * stride_;
    ++usedInLast_;
  }
  ++live_;
  ASAN_UNPOISON_MEMORY_REGION(slot, stride_);
  return slot;
}

void ComponentPool::release(void* slot) {
  std::lock_guard lock(mutex_);
  ASAN_POISON_MEMORY_REGION(slot, stride_);
  free_.push_back(slot);
  std::push_heap(free_.begin(), free_.end(), std::greater<void*>{});
  if (--live_ == 0) freeChunks();
}

void ComponentPool::freeChunks() {
  for (const Chunk& c : chunks_) {
    ASAN_UNPOISON_MEMORY_REGION(c.memory, c.slots * stride_);
    ::operator delete (c.memory, std::align_val_t{align_});
  }
  chunks_.clear();
  free_.clear();
  usedInLast_ = 0;
}

std::size_t ComponentPool::liveCount() const {
  std::lock_guard lock(mutex_);
  return live_;
}

std::size_t ComponentPool::chunkCount() const {
  std::lock_guard lock(mutex_);
  return chunks_.size();
}

void ComponentDelete::operator()(Component* c) const {
  if (!pool) {
    delete c;
    return;
  }
  // The class's own start, wherever Component sits among its bases.
  void* slot = dynamic_cast<void*>(c);
  c->~Component();
  pool->release(slot);
}

}  // namespace engine
