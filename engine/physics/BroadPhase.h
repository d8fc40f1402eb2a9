// Finds the few pairs of colliders that could be touching in one frame, in time near linear in
// the number of moving ones: only pairs with a moving collider can make a contact, so still
// colliders are binned into a grid over the level and each moving one looks up the cells it
// crosses. The still colliders are kept from pass to pass, so that a pass costs nothing for
// those that stayed where they were.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/physics/Shapes.h"

namespace engine::physics {

class BroadPhase {
 public:
  using Pair = std::pair<std::uint32_t, std::uint32_t>;

  // Still colliders, by a number of the caller's (kept small: tables are sized by the largest).
  // Setting one as it already is costs nothing.
  void setStill(std::uint32_t id, const Aabb& bounds, bool trigger);
  void removeStill(std::uint32_t id);
  // The still collider `from` goes by `to` from now on (`to` is not a still collider).
  void renumber(std::uint32_t from, std::uint32_t to);
  bool isStill(std::uint32_t id) const { return id < still_.size() && still_[id].at != kNone; }

  struct Mover {
    Aabb bounds;  // swept over the frame
    std::uint32_t id = 0;
    std::uint32_t group = 0;  // movers of the same group never pair
    bool trigger = false;
  };
  // Every pair of a mover and a still collider or another mover whose bounds overlap and that
  // could make a contact: at least one is a trigger, and they are not of the same group. Each
  // pair once, lower number first. The movers' numbers must not be those of still colliders.
  void findPairs(std::span<const Mover> movers, std::vector<Pair>& out);

  // The same over a whole list at once, numbered by place: what is not moving is set still,
  // the rest and anything numbered beyond the list stop being still.
  struct Item {
    Aabb bounds;
    bool moving = false;
    bool trigger = false;
    std::uint32_t group = 0;
  };
  void findPairs(std::span<const Item> items, std::vector<Pair>& out);

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  struct CellRange {
    std::int32_t u0, v0, u1, v1;
    std::int64_t count() const { return std::int64_t{u1 - u0 + 1} * (v1 - v0 + 1); }
  };
  enum class Place : std::uint8_t { Grid, Large, Loose };
  struct Still {
    Aabb bounds;
    std::uint32_t at = kNone;      // place in ids_
    std::uint32_t listAt = kNone;  // place in large_ or loose_
    Place place = Place::Loose;
    bool trigger = false;
  };
  // A still collider in a cell, with a copy of what a query tests, so that a query reads its
  // cells' entries one after another rather than colliders from all over the list.
  struct Entry {
    Aabb bounds;
    std::uint32_t id = kNone;  // kNone once the collider left the cell
    bool trigger = false;
  };

  CellRange cellsOf(const Aabb& box) const;
  std::uint32_t bucketOf(std::int32_t u, std::int32_t v) const;
  template <class Fn>
  void eachCell(const CellRange& r, Fn&& fn) const;
  void prefetchStarts(const CellRange& r) const;
  void prefetchEntries(const CellRange& r) const;
  // Points the entries a gridded still collider left in its cells at `to` (kNone: empties them).
  void retarget(std::uint32_t id, std::uint32_t to);
  void takeOut(std::uint32_t id);  // from the grid, the large or the loose list
  void buildGrid();
  void dropFrom(std::vector<std::uint32_t>& list, std::uint32_t id);

  std::vector<Still> still_;        // by id
  std::vector<std::uint32_t> ids_;  // the still ones, in no order
  // Wide ones (a ground, a big volume) are tested with every mover instead of filling many
  // cells; so are those set since the grid was built, until there are enough to rebuild it.
  std::vector<std::uint32_t> large_, loose_;
  std::size_t emptied_ = 0;  // grid entries left behind
  bool gridBuilt_ = false;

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
  std::vector<std::uint32_t> bucketStart_, cursor_;
  std::vector<Entry> bucketItems_;         // ordered by cell
  std::vector<CellRange> ranges_;          // scratch for a build
  std::vector<CellRange> queries_;         // the movers' cells, in sweep order
  std::vector<std::uint32_t> candidates_;  // of one query

  std::vector<std::uint32_t> moverIds_, lastMoverIds_;
  std::vector<std::uint32_t> sweep_;  // places in the movers' list, in order along axisU_
  int sweepAxis_ = -1;
  std::vector<std::uint32_t> seen_;  // per id: the last query that looked at it
  std::uint32_t query_ = 0;
  std::vector<Mover> itemMovers_;  // for the whole-list form
};

}  // namespace engine::physics
