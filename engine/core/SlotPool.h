// Reusable slots addressed by index and generation: a handle keeps both, and a freed slot's
// generation moves on, so a handle kept past its slot's release finds nothing, even once reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
class SlotPool {
 public:
  struct Key {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
  };

  // A slot reset to T{}, live, from the free list or a new one. Growing the pool moves the
  // slots: index them again after an acquire rather than keep a reference across it.
  Key acquire() {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.live = true;
    return {index, s.generation};
  }

  // Resets the value (dropping what it holds, as handles and paths) and frees the slot.
  void release(std::uint32_t index) {
    Slot& s = slots_[index];
    if (!s.live) return;
    s.value = T{};
    s.live = false;
    ++s.generation;
    free_.push_back(index);
  }

  // The live value a key names; null once released or for a key of another generation.
  T* find(std::uint32_t index, std::uint32_t generation) {
    if (index >= slots_.size()) return nullptr;
    Slot& s = slots_[index];
    return s.live && s.generation == generation ? &s.value : nullptr;
  }
  const T* find(std::uint32_t index, std::uint32_t generation) const {
    return const_cast<SlotPool*>(this)->find(index, generation);
  }

  // Walking by index: every slot below size(), live or free.
  std::size_t size() const { return slots_.size(); }
  bool live(std::uint32_t index) const { return slots_[index].live; }
  T& operator[](std::uint32_t index) { return slots_[index].value; }
  const T& operator[](std::uint32_t index) const { return slots_[index].value; }

  std::size_t liveCount() const { return slots_.size() - free_.size(); }

 private:
  struct Slot {
    T value{};
    std::uint32_t generation = 0;
    bool live = false;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

}  // namespace engine
