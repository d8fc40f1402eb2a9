// A hashed uniform grid over the still colliders, built with two counting passes (no
// allocation once warm) and kept while they stay put. Cells are about twice a typical collider,
// so one usually sits in one to four of them. The few still colliders far wider than the rest
// (a ground, a big volume) are checked with every mover instead of filling many cells. One that
// moves or goes leaves empty entries behind in its cells and, until the grid is built again,
// is checked with every mover as well: a swinging sign costs a few tests, not a rebuild.
#include "engine/physics/BroadPhase.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace engine::physics {

namespace {

std::int32_t cellIndex(float at) {
  // Far-off objects share the outermost cells instead of overflowing.
  constexpr float kLimit = 1 << 30;
  return static_cast<std::int32_t>(std::floor(std::clamp(at, -kLimit, kLimit)));
}

bool overlapsBranchless(const Aabb& a, const Aabb& b) {
  return (a.min.x <= b.max.x) & (b.min.x <= a.max.x) & (a.min.y <= b.max.y) & (b.min.y <= a.max.y) &
         (a.min.z <= b.max.z) & (b.min.z <= a.max.z);
}

// More cells than this for one mover and a plain scan of the still colliders is cheaper.
constexpr std::int64_t kMaxCellsPerQuery = 4096;

}  // namespace

BroadPhase::CellRange BroadPhase::cellsOf(const Aabb& box) const {
  const float inv = 1.0f / cell_;
  return {cellIndex((box.min[axisU_] - origin_[axisU_]) * inv),
          cellIndex((box.min[axisV_] - origin_[axisV_]) * inv),
          cellIndex((box.max[axisU_] - origin_[axisU_]) * inv),
          cellIndex((box.max[axisV_] - origin_[axisV_]) * inv)};
}

std::uint32_t BroadPhase::bucketOf(std::int32_t u, std::int32_t v) const {
  // Cells outside the still colliders' span wrap round onto others: a query still tests each
  // entry's bounds, so that only costs a few extra tests.
  if (dense_) {
    // Unsigned, so that cells far out of the span wrap instead of overflowing.
    const std::uint32_t du = static_cast<std::uint32_t>(u) - static_cast<std::uint32_t>(firstU_);
    const std::uint32_t dv = static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(firstV_);
    return (du * static_cast<std::uint32_t>(rowLength_) + dv) & bucketMask_;
  }
  const auto h =
      static_cast<std::uint32_t>(u) * 73856093u ^ static_cast<std::uint32_t>(v) * 19349663u;
  return h & bucketMask_;
}

template <class Fn>
void BroadPhase::eachCell(const CellRange& r, Fn&& fn) const {
  for (std::int32_t u = r.u0; u <= r.u1; ++u)
    for (std::int32_t v = r.v0; v <= r.v1; ++v) fn(bucketOf(u, v));
}

void BroadPhase::dropFrom(std::vector<std::uint32_t>& list, std::uint32_t id) {
  const std::uint32_t at = still_[id].listAt;
  list[at] = list.back();
  still_[list[at]].listAt = at;
  list.pop_back();
}

void BroadPhase::retarget(std::uint32_t id, std::uint32_t to) {
  const Aabb& b = still_[to == kNone ? id : to].bounds;
  eachCell(cellsOf(b), [&](std::uint32_t bucket) {
    for (std::uint32_t e = bucketStart_[bucket]; e < bucketStart_[bucket + 1]; ++e) {
      Entry& entry = bucketItems_[e];
      if (entry.id != id) continue;
      entry.id = to;
      if (to == kNone) {
        // Bounds nothing overlaps, so that queries pass over it without a second test.
        entry.bounds = {glm::vec3(INFINITY), glm::vec3(-INFINITY)};
        ++emptied_;
      }
    }
  });
}

void BroadPhase::takeOut(std::uint32_t id) {
  switch (still_[id].place) {
    case Place::Grid:
      retarget(id, kNone);
      break;
    case Place::Large:
      dropFrom(large_, id);
      break;
    case Place::Loose:
      dropFrom(loose_, id);
      break;
  }
}

void BroadPhase::setStill(std::uint32_t id, const Aabb& bounds, bool trigger) {
  if (id >= still_.size()) still_.resize(std::size_t{id} + 1);
  Still& s = still_[id];
  if (s.at != kNone) {
    if (s.trigger == trigger && s.bounds.min == bounds.min && s.bounds.max == bounds.max) return;
    takeOut(id);
  } else {
    s.at = static_cast<std::uint32_t>(ids_.size());
    ids_.push_back(id);
  }
  s.bounds = bounds;
  s.trigger = trigger;
  s.place = Place::Loose;
  s.listAt = static_cast<std::uint32_t>(loose_.size());
  loose_.push_back(id);
}

void BroadPhase::removeStill(std::uint32_t id) {
  if (!isStill(id)) return;
  takeOut(id);
  Still& s = still_[id];
  const std::uint32_t last = ids_.back();
  ids_[s.at] = last;
  still_[last].at = s.at;
  ids_.pop_back();
  s.at = kNone;
}

void BroadPhase::renumber(std::uint32_t from, std::uint32_t to) {
  if (!isStill(from) || from == to) return;
  if (to >= still_.size()) still_.resize(std::size_t{to} + 1);
  still_[to] = still_[from];
  still_[from].at = kNone;
  Still& s = still_[to];
  ids_[s.at] = to;
  switch (s.place) {
    case Place::Grid:
      retarget(from, to);
      break;
    case Place::Large:
      large_[s.listAt] = to;
      break;
    case Place::Loose:
      loose_[s.listAt] = to;
      break;
  }
}

void BroadPhase::buildGrid() {
  gridBuilt_ = true;
  emptied_ = 0;
  large_.clear();
  loose_.clear();
  ranges_.clear();
  bucketItems_.clear();
  bucketStart_.assign(2, 0);
  bucketMask_ = 0;
  dense_ = false;
  if (ids_.empty()) return;

  // The grid's plane: drop the axis along which the colliders are least spread out.
  glm::vec3 sum(0.0f), sumSq(0.0f), width(0.0f);
  for (const std::uint32_t id : ids_) {
    const Aabb& b = still_[id].bounds;
    const glm::vec3 c = (b.min + b.max) * 0.5f;
    sum += c;
    sumSq += c * c;
    width += b.max - b.min;
  }
  const float count = static_cast<float>(ids_.size());
  const glm::vec3 variance = sumSq - sum * sum / count;
  int flat = 0;
  if (variance.y < variance[flat]) flat = 1;
  if (variance.z < variance[flat]) flat = 2;
  axisU_ = flat == 0 ? 1 : 0;
  axisV_ = flat == 2 ? 1 : 2;
  origin_ = sum / count;

  const float typical = std::max(width[axisU_], width[axisV_]) / count;
  cell_ = std::max(2.0f * typical, 1e-3f);
  const float wide = 8.0f * std::max(typical, 1e-3f);
  // Set the wide ones aside and find the span of cells the rest cover. The gridded ones go to
  // the front of ids_, so the filling pass below walks them with their ranges in step.
  std::size_t gridded = 0;
  CellRange span{0, 0, -1, -1};
  for (std::size_t k = 0; k < ids_.size(); ++k) {
    const std::uint32_t id = ids_[k];
    Still& s = still_[id];
    const Aabb& b = s.bounds;
    if (b.max[axisU_] - b.min[axisU_] > wide || b.max[axisV_] - b.min[axisV_] > wide) {
      s.place = Place::Large;
      s.listAt = static_cast<std::uint32_t>(large_.size());
      large_.push_back(id);
      continue;
    }
    s.place = Place::Grid;
    std::swap(ids_[gridded], ids_[k]);
    still_[ids_[k]].at = static_cast<std::uint32_t>(k);
    s.at = static_cast<std::uint32_t>(gridded++);
    const CellRange r = cellsOf(b);
    if (ranges_.empty()) span = r;
    span = {std::min(span.u0, r.u0), std::min(span.v0, r.v0), std::max(span.u1, r.u1),
            std::max(span.v1, r.v1)};
    ranges_.push_back(r);
  }

  // Bin them: a counting pass, prefix sums, a filling pass.
  std::uint32_t buckets = std::bit_ceil(std::max<std::uint32_t>(
      64, static_cast<std::uint32_t>(std::min<std::size_t>(gridded * 2, 1u << 24))));
  const std::int64_t spanCells = ranges_.empty() ? 0 : span.count();
  dense_ = spanCells > 0 &&
           spanCells <= std::max<std::int64_t>(buckets, std::int64_t{4} * std::ssize(ranges_)) &&
           spanCells <= std::int64_t{1} << 24;
  if (dense_) {
    buckets = std::max(buckets, std::bit_ceil(static_cast<std::uint32_t>(spanCells)));
    firstU_ = span.u0;
    firstV_ = span.v0;
    rowLength_ = span.v1 - span.v0 + 1;
  }
  bucketMask_ = buckets - 1;
  bucketStart_.assign(buckets + 1, 0);
  for (const CellRange& r : ranges_)
    eachCell(r, [&](std::uint32_t bucket) { ++bucketStart_[bucket + 1]; });
  for (std::uint32_t b = 0; b < buckets; ++b) bucketStart_[b + 1] += bucketStart_[b];
  bucketItems_.resize(bucketStart_[buckets]);
  cursor_.assign(bucketStart_.begin(), bucketStart_.end() - 1);
  for (std::size_t k = 0; k < gridded; ++k) {
    const Still& s = still_[ids_[k]];
    eachCell(ranges_[k], [&](std::uint32_t b) {
      bucketItems_[cursor_[b]++] = {s.bounds, ids_[k], s.trigger};
    });
  }
}

// Only hints: a query that spans many cells, or a row that wraps round the buckets, asks for
// no more than a few lines.
void BroadPhase::prefetchStarts(const CellRange& r) const {
  if (r.count() > kMaxCellsPerQuery) return;
  for (std::int32_t u = r.u0; u <= r.u1 && u < r.u0 + 4; ++u) {
    __builtin_prefetch(&bucketStart_[bucketOf(u, r.v0)]);
    if (!dense_)
      for (std::int32_t v = r.v0 + 1; v <= r.v1 && v < r.v0 + 4; ++v)
        __builtin_prefetch(&bucketStart_[bucketOf(u, v)]);
  }
}

void BroadPhase::prefetchEntries(const CellRange& r) const {
  if (r.count() > kMaxCellsPerQuery || bucketItems_.empty()) return;
  constexpr std::uint32_t kPerLine = 64 / sizeof(Entry);
  for (std::int32_t u = r.u0; u <= r.u1 && u < r.u0 + 4; ++u) {
    const std::uint32_t first = bucketOf(u, r.v0), last = bucketOf(u, r.v1);
    if (!dense_ || last < first) {
      __builtin_prefetch(
          &bucketItems_[std::min<std::size_t>(bucketStart_[first], bucketItems_.size() - 1)]);
      continue;
    }
    const std::uint32_t from = bucketStart_[first];
    const std::uint32_t to = std::min(bucketStart_[last + 1], from + 8 * kPerLine);
    for (std::uint32_t e = from; e < to; e += kPerLine) __builtin_prefetch(&bucketItems_[e]);
  }
}

void BroadPhase::findPairs(std::span<const Mover> movers, std::vector<Pair>& out) {
  out.clear();
  if (movers.empty()) return;
  // Rebuilt once the movers' tests of the colliders set aside cost more than a build would save.
  if (!gridBuilt_ || loose_.size() > 16 + ids_.size() / 32 ||
      emptied_ > 64 + bucketItems_.size() / 2)
    buildGrid();

  // Movers in order along the grid's first axis: the grid queries then walk the cells more or
  // less in their order in memory, and the movers among themselves take a sort and sweep over
  // them alone. They move little from one pass to the next, so last pass's order, sorted again
  // by insertion, is nearly in order already.
  const int axis = axisU_;
  auto before = [&](std::uint32_t x, std::uint32_t y) {
    return movers[x].bounds.min[axis] < movers[y].bounds.min[axis];
  };
  moverIds_.clear();
  for (const Mover& m : movers) moverIds_.push_back(m.id);
  if (moverIds_ != lastMoverIds_ || axis != sweepAxis_) {
    lastMoverIds_ = moverIds_;
    sweep_.resize(movers.size());
    for (std::uint32_t i = 0; i < sweep_.size(); ++i) sweep_[i] = i;
    sweepAxis_ = axis;
    std::sort(sweep_.begin(), sweep_.end(), before);
  } else {
    for (std::size_t i = 1; i < sweep_.size(); ++i)
      for (std::size_t j = i; j > 0 && before(sweep_[j], sweep_[j - 1]); --j)
        std::swap(sweep_[j], sweep_[j - 1]);
  }
  if (seen_.size() < still_.size()) seen_.resize(still_.size(), 0);

  auto pair = [&](std::uint32_t x, std::uint32_t y) {
    out.emplace_back(std::min(x, y), std::max(x, y));
  };
  // The cells of the level are far more than the caches hold: each query asks for its cells'
  // starts some queries ahead, and for their entries once the starts are in.
  queries_.clear();
  for (const std::uint32_t m : sweep_) queries_.push_back(cellsOf(movers[m].bounds));
  constexpr std::size_t kAhead = 4;
  for (std::size_t k = 0; k < std::min(2 * kAhead, queries_.size()); ++k)
    prefetchStarts(queries_[k]);
  for (std::size_t k = 0; k < std::min(kAhead, queries_.size()); ++k) prefetchEntries(queries_[k]);

  for (std::size_t k = 0; k < sweep_.size(); ++k) {
    if (k + 2 * kAhead < queries_.size()) prefetchStarts(queries_[k + 2 * kAhead]);
    if (k + kAhead < queries_.size()) prefetchEntries(queries_[k + kAhead]);
    const Mover& a = movers[sweep_[k]];
    if (++query_ == 0) {  // wrapped round: old marks could pass for this query's
      std::fill(seen_.begin(), seen_.end(), 0);
      query_ = 1;
    }
    const std::uint32_t q = query_;
    // Still ones never share a mover's group: overlap and a trigger decide.
    auto test = [&](std::uint32_t id) {
      const Still& s = still_[id];
      if ((a.trigger || s.trigger) && a.bounds.overlaps(s.bounds)) pair(a.id, id);
    };
    const CellRange& r = queries_[k];
    if (r.count() > kMaxCellsPerQuery) {
      for (const std::uint32_t id : ids_) test(id);
      continue;
    }
    // Entries are tested without a branch each, their ids noted as candidates: whether one
    // overlaps is close to a coin toss, and mispredicting it cost more than the test.
    std::size_t found = 0;
    auto scan = [&](std::uint32_t from, std::uint32_t to) {
      if (candidates_.size() < found + (to - from)) candidates_.resize(found + (to - from));
      for (std::uint32_t e = from; e < to; ++e) {
        const Entry& entry = bucketItems_[e];
        candidates_[found] = entry.id;
        found += static_cast<std::size_t>((a.trigger | entry.trigger) &
                                          overlapsBranchless(a.bounds, entry.bounds));
      }
    };
    for (std::int32_t u = r.u0; u <= r.u1; ++u) {
      const std::uint32_t first = bucketOf(u, r.v0), last = bucketOf(u, r.v1);
      if (dense_ && last >= first && last - first == static_cast<std::uint32_t>(r.v1 - r.v0)) {
        scan(bucketStart_[first], bucketStart_[last + 1]);  // the row's cells lie side by side
      } else {
        for (std::int32_t v = r.v0; v <= r.v1; ++v) {
          const std::uint32_t b = bucketOf(u, v);
          scan(bucketStart_[b], bucketStart_[b + 1]);
        }
      }
    }
    for (std::size_t i = 0; i < found; ++i) {
      const std::uint32_t id = candidates_[i];
      // A collider in several cells is met several times.
      if (seen_[id] == q) continue;
      seen_[id] = q;
      pair(a.id, id);
    }
    for (const std::uint32_t id : large_) test(id);
    for (const std::uint32_t id : loose_) test(id);
  }

  for (std::size_t i = 0; i < sweep_.size(); ++i) {
    const Mover& a = movers[sweep_[i]];
    for (std::size_t j = i + 1;
         j < sweep_.size() && movers[sweep_[j]].bounds.min[axis] <= a.bounds.max[axis]; ++j) {
      const Mover& b = movers[sweep_[j]];
      if ((a.trigger | b.trigger) & (a.group != b.group) & overlapsBranchless(a.bounds, b.bounds))
        pair(a.id, b.id);
    }
  }
}

void BroadPhase::findPairs(std::span<const Item> items, std::vector<Pair>& out) {
  itemMovers_.clear();
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.moving) {
      removeStill(i);
      itemMovers_.push_back({it.bounds, i, it.group, it.trigger});
    } else {
      setStill(i, it.bounds, it.trigger);
    }
  }
  for (std::size_t k = ids_.size(); k-- > 0;)
    if (ids_[k] >= items.size()) removeStill(ids_[k]);
  findPairs(itemMovers_, out);
}

}  // namespace engine::physics
