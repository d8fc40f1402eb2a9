// Finds the few pairs of colliders that could be touching in one frame, in time near linear in
// their number: only pairs with a moving collider can make a contact, so still colliders are
// binned once into a grid over the level and each moving one looks up the cells it crosses.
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
  // moving, at least one is a trigger, and they are not parts of the same mover. Each pair
  // once, lower index first.
  void findPairs(std::span<const Item> items, std::vector<Pair>& out);

 private:
  struct CellRange {
    std::int32_t u0, v0, u1, v1;
    std::int64_t count() const { return std::int64_t{u1 - u0 + 1} * (v1 - v0 + 1); }
  };
  CellRange cellsOf(const Aabb& box) const;
  std::uint32_t bucketOf(std::int32_t u, std::int32_t v) const;

  // The grid lies across the two axes with the widest spread; cells are hashed into buckets.
  int axisU_ = 0, axisV_ = 2;
  float cell_ = 1.0f;
  glm::vec3 origin_{0.0f};
  std::uint32_t bucketMask_ = 0;
  std::vector<std::uint32_t> movers_, still_, large_;
  std::vector<CellRange> ranges_;  // of still_, in order
  std::vector<std::uint32_t> bucketStart_, bucketItems_;
  std::vector<std::uint32_t> seen_;  // per item: the last mover that looked at it, plus one
};

}  // namespace engine::physics
