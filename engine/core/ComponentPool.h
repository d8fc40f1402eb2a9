// Where components live: the components of one class side by side in chunks of slots, so the
// every-frame walk over a class reads dense memory instead of one heap block per component.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Component;

// Slots of one size in chunks that never move, so a component's address holds while it lives.
// Released slots are taken again lowest first: the components made after a wave of destruction
// still go up through memory, and the live ones stay packed. A pool whose last slot is released
// hands its chunks back to the heap, so a level's high-water mark does not outlast the level.
class ComponentPool {
 public:
  ComponentPool(std::size_t slotSize, std::size_t slotAlign);
  ~ComponentPool();
  ComponentPool(const ComponentPool&) = delete;
  ComponentPool& operator=(const ComponentPool&) = delete;

  // Raw storage for one object of the pool's size; construct it in place.
  void* acquire();
  // Storage given back once its object was destroyed. Only pointers from acquire() belong here.
  void release(void* slot);

  std::size_t liveCount() const;
  std::size_t chunkCount() const;
  std::size_t slotSize() const { return stride_; }

 private:
  struct Chunk {
    std::byte* memory;
    std::size_t slots;
  };
  void freeChunks();

  mutable std::mutex mutex_;  // worlds may be built on more than one thread
  std::size_t stride_;
  std::size_t align_;
  std::vector<Chunk> chunks_;
  std::vector<void*> free_;     // a heap, lowest address on top
  std::size_t usedInLast_ = 0;  // slots of the newest chunk handed out at least once
  std::size_t live_ = 0;
};

// The pool of a component class. Never destroyed: components held by statics may go after it.
template <class T>
ComponentPool& poolOf() {
  static ComponentPool* const pool = new ComponentPool(sizeof(T), alignof(T));
  return *pool;
}

// Destroys a component and gives its storage back to the pool it came from; one made with
// plain new (no pool) is deleted as such.
struct ComponentDelete {
  ComponentPool* pool = nullptr;

  ComponentDelete() = default;
  explicit ComponentDelete(ComponentPool* from) : pool(from) {}
  template <class U>
  requires std::is_convertible_v<U*, Component*> ComponentDelete(const std::default_delete<U>&) {}

  void operator()(Component* c) const;
};

using ComponentPtr = std::unique_ptr<Component, ComponentDelete>;

// A new component of class T in T's pool.
template <class T, class... A>
std::unique_ptr<T, ComponentDelete> makeComponent(A&&... args) {
  ComponentPool& pool = poolOf<T>();
  void* slot = pool.acquire();
  T* made = nullptr;
  try {
    made = ::new (slot) T(std::forward<A>(args)...);
  } catch (...) {
    pool.release(slot);
    throw;
  }
  return std::unique_ptr<T, ComponentDelete>(made, ComponentDelete(&pool));
}

}  // namespace engine
