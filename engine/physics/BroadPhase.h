// Sort-and-sweep over the bounds of one frame: finds the few pairs of colliders that could be
// touching, in time near linear in their number.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/physics/Shapes.h"

namespace engine::physics {

class BroadPhase {
 public:
  struct Item {
    Aabb bounds;
    bool moving = false;
    bool trigger = false;
    std::uint32_t group = 0;  // movers of the same group never pair
  };
  using Pair = std::pair<std::uint32_t, std::uint32_t>;

  // Every pair of items whose bounds overlap and that could make a contact: at least one is
  // moving, at least one is a trigger, and they are not parts of the same mover.
  void findPairs(std::span<const Item> items, std::vector<Pair>& out);

 private:
  void sortByMin(std::span<const Item> items, int axis);

  std::vector<std::uint64_t> order_, scratch_;
  std::vector<std::uint32_t> activeMoving_, activeStill_;
};

}  // namespace engine::physics
