// Reusable slots addressed by index and generation: a handle keeps both, and a freed slot's
// generation moves on, so a handle kept past its slot's release finds nothing, even once reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <vector>

namespace engine {

// A slot holds one value of each column type, every column in an array of its own, so that a
// pass over what it reads each frame walks dense memory and leaves the rest out of the cache.
// The column types must differ from each other; the first is the one find() and [] give.
template <class First, class... More>
class SlotPool {
 public:
  struct Key {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
  };

  // A slot reset to its columns' defaults, live, from the free list or a new one. Growing the
  // pool moves the slots: index them again after an acquire rather than keep a reference across.
  Key acquire() {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(generations_.size());
      generations_.push_back(0);
      std::apply([](auto&... column) { (column.emplace_back(), ...); }, columns_);
    }
    return {index, ++generations_[index]};
  }

  // Resets the values (dropping what they hold, as handles and paths) and frees the slot.
  void release(std::uint32_t index) {
    if (!live(index)) return;
    std::apply(
        [index](auto&... column) {
          ((column[index] = typename std::decay_t<decltype(column)>::value_type{}), ...);
        },
        columns_);
    ++generations_[index];
    free_.push_back(index);
  }

  // Whether a key's slot is live and still of its generation.
  bool holds(std::uint32_t index, std::uint32_t generation) const {
    return index < generations_.size() && generations_[index] == generation && (generation & 1u);
  }
  // The live value a key names; null once released or for a key of another generation.
  First* find(std::uint32_t index, std::uint32_t generation) {
    return holds(index, generation) ? &(*this)[index] : nullptr;
  }
  const First* find(std::uint32_t index, std::uint32_t generation) const {
    return const_cast<SlotPool*>(this)->find(index, generation);
  }

  // Walking by index: every slot below size(), live or free.
  std::size_t size() const { return generations_.size(); }
  bool live(std::uint32_t index) const { return generations_[index] & 1u; }
  First& operator[](std::uint32_t index) { return get<First>(index); }
  const First& operator[](std::uint32_t index) const { return get<First>(index); }
  template <class Column>
  Column& get(std::uint32_t index) {
    return std::get<std::vector<Column>>(columns_)[index];
  }
  template <class Column>
  const Column& get(std::uint32_t index) const {
    return std::get<std::vector<Column>>(columns_)[index];
  }

  std::size_t liveCount() const { return generations_.size() - free_.size(); }

 private:
  // Odd while the slot is live, even while it is free: acquiring and releasing each move it on
  // by one, so liveness costs no field of its own and a stale key never matches.
  std::vector<std::uint32_t> generations_;
  std::tuple<std::vector<First>, std::vector<More>...> columns_;
  std::vector<std::uint32_t> free_;
};

}  // namespace engine
