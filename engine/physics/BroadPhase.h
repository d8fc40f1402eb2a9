// Finds the few pairs of colliders that could be touching in one frame, in time near linear in
// their number: only pairs with a moving collider can make a contact, so still colliders are
// binned into a grid over the level and each moving one looks up the cells it crosses. The
// grid is kept from pass to pass while the still colliders stay as they were.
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
  template <class Fn>
  void eachCell(const CellRange& r, Fn&& fn) const;
  // Whether the items are the ones the grid was built from, apart from where movers are.
  bool gridStillFits(std::span<const Item> items) const;
  void buildGrid(std::span<const Item> items);

  // The grid lies across the two axes with the widest spread. Where the still colliders span
  // few enough cells, a cell's bucket is its place in a row-by-row layout of the grid, so that
  // neighbouring cells sit side by side in memory; a level spread too thinly for that hashes
  // its cells into buckets instead.
  int axisU_ = 0, axisV_ = 2;
  float cell_ = 1.0f;
  glm::vec3 origin_{0.0f};
  std::uint32_t bucketMask_ = 0;
  bool dense_ = false;
  std::int32_t firstU_ = 0, firstV_ = 0, rowLength_ = 1;
  std::vector<std::uint32_t> movers_, still_, large_;
  std::vector<std::uint32_t> lastMovers_, sweep_;  // last pass's movers, and in sweep order
  int sweepAxis_ = -1;
  std::vector<CellRange> ranges_;  // of still_, in order
  // A still collider in a cell, with a copy of what a query tests, so that a query reads its
  // cells' entries one after another rather than items from all over the list.
  struct Entry {
    Aabb bounds;
    std::uint32_t item = 0;
    bool trigger = false;
  };
  std::vector<std::uint32_t> bucketStart_, cursor_;
  std::vector<Entry> bucketItems_;
  std::vector<Item> built_;  // the items the grid was built from
  bool gridBuilt_ = false;
  std::vector<std::uint32_t> seen_;  // per item: the last query that looked at it
  std::uint32_t query_ = 0;
};

}  // namespace engine::physics
