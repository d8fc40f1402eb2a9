// A hashed uniform grid over the still colliders, built with two counting passes (no
// allocation once warm) and kept for as long as they stay put. Cells are about twice a typical
// collider, so one usually sits in one to four of them. The few still colliders far wider than the
// rest (a ground, a big volume) are checked with every mover instead of filling many cells.
#include "engine/physics/BroadPhase.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace engine::physics {

namespace {

bool mayTouch(const BroadPhase::Item& a, const BroadPhase::Item& b) {
  if (!a.trigger && !b.trigger) return false;
  if (a.moving && b.moving && a.group == b.group) return false;
  return a.bounds.overlaps(b.bounds);
}

std::int32_t cellIndex(float at) {
  // Far-off objects share the outermost cells instead of overflowing.
  constexpr float kLimit = 1 << 30;
  return static_cast<std::int32_t>(std::floor(std::clamp(at, -kLimit, kLimit)));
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

bool BroadPhase::gridStillFits(std::span<const Item> items) const {
  if (!gridBuilt_ || items.size() != built_.size()) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& now = items[i];
    const Item& then = built_[i];
    if (now.moving != then.moving) return false;
    if (!now.moving && (now.trigger != then.trigger || now.bounds.min != then.bounds.min ||
                        now.bounds.max != then.bounds.max))
      return false;
  }
  return true;
}

void BroadPhase::buildGrid(std::span<const Item> items) {
  built_.assign(items.begin(), items.end());
  gridBuilt_ = true;
  still_.clear();
  large_.clear();
  for (std::uint32_t i = 0; i < items.size(); ++i)
    if (!items[i].moving) still_.push_back(i);

  // The grid's plane: drop the axis along which the colliders are least spread out.
  glm::vec3 sum(0.0f), sumSq(0.0f), width(0.0f);
  for (const Item& it : items) {
    const glm::vec3 c = (it.bounds.min + it.bounds.max) * 0.5f;
    sum += c;
    sumSq += c * c;
  }
  const glm::vec3 variance = sumSq - sum * sum / static_cast<float>(items.size());
  int flat = 0;
  if (variance.y < variance[flat]) flat = 1;
  if (variance.z < variance[flat]) flat = 2;
  axisU_ = flat == 0 ? 1 : 0;
  axisV_ = flat == 2 ? 1 : 2;
  origin_ = sum / static_cast<float>(items.size());

  for (std::uint32_t s : still_) width += items[s].bounds.max - items[s].bounds.min;
  const float typical =
      still_.empty() ? 1.0f
                     : std::max(width[axisU_], width[axisV_]) / static_cast<float>(still_.size());
  cell_ = std::max(2.0f * typical, 1e-3f);
  const float wide = 8.0f * std::max(typical, 1e-3f);
  // Set the wide ones aside and find the span of cells the rest cover.
  ranges_.clear();
  std::size_t kept = 0;
  CellRange span{0, 0, -1, -1};
  for (std::uint32_t s : still_) {
    const Aabb& b = items[s].bounds;
    if (b.max[axisU_] - b.min[axisU_] > wide || b.max[axisV_] - b.min[axisV_] > wide) {
      large_.push_back(s);
      continue;
    }
    still_[kept++] = s;
    const CellRange r = cellsOf(b);
    if (ranges_.empty()) span = r;
    span = {std::min(span.u0, r.u0), std::min(span.v0, r.v0), std::max(span.u1, r.u1),
            std::max(span.v1, r.v1)};
    ranges_.push_back(r);
  }
  still_.resize(kept);

  // Bin them: a counting pass, prefix sums, a filling pass.
  std::uint32_t buckets = std::bit_ceil(std::max<std::uint32_t>(
      64, static_cast<std::uint32_t>(std::min<std::size_t>(still_.size() * 2, 1u << 24))));
  const std::int64_t spanCells = ranges_.empty() ? 0 : span.count();
  dense_ = spanCells > 0 &&
           spanCells <= std::max<std::int64_t>(buckets, std::int64_t{4} * std::ssize(still_)) &&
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
  for (std::size_t k = 0; k < still_.size(); ++k)
    eachCell(ranges_[k], [&](std::uint32_t b) {
      const Item& it = items[still_[k]];
      bucketItems_[cursor_[b]++] = {it.bounds, still_[k], it.trigger};
    });
}

void BroadPhase::findPairs(std::span<const Item> items, std::vector<Pair>& out) {
  out.clear();
  movers_.clear();
  for (std::uint32_t i = 0; i < items.size(); ++i)
    if (items[i].moving) movers_.push_back(i);
  if (movers_.empty() || items.size() < 2) return;
  if (!gridStillFits(items)) buildGrid(items);

  // Movers in order along the grid's first axis: the grid queries then walk the cells more or
  // less in their order in memory, and the movers among themselves take a sort and sweep over
  // them alone. They move little from one pass to the next, so last pass's order, sorted again
  // by insertion, is nearly in order already.
  const int axis = axisU_;
  auto before = [&](std::uint32_t x, std::uint32_t y) {
    return items[x].bounds.min[axis] < items[y].bounds.min[axis];
  };
  if (movers_ != lastMovers_ || axis != sweepAxis_) {
    lastMovers_ = movers_;
    sweep_ = movers_;
    sweepAxis_ = axis;
    std::sort(sweep_.begin(), sweep_.end(), before);
  } else {
    for (std::size_t i = 1; i < sweep_.size(); ++i)
      for (std::size_t j = i; j > 0 && before(sweep_[j], sweep_[j - 1]); --j)
        std::swap(sweep_[j], sweep_[j - 1]);
  }
  if (seen_.size() != items.size()) {
    seen_.assign(items.size(), 0);
    query_ = 0;
  }
  for (const std::uint32_t m : sweep_) {
    const Item& a = items[m];
    if (++query_ == 0) {  // wrapped round: old marks could pass for this query's
      std::fill(seen_.begin(), seen_.end(), 0);
      query_ = 1;
    }
    const std::uint32_t q = query_;
    auto consider = [&](std::uint32_t s) {
      if (seen_[s] == q) return;  // a collider in several cells is met several times
      seen_[s] = q;
      if (mayTouch(a, items[s])) out.emplace_back(std::min(m, s), std::max(m, s));
    };
    const CellRange r = cellsOf(a.bounds);
    if (r.count() > kMaxCellsPerQuery) {
      for (std::uint32_t s : still_) consider(s);
    } else {
      eachCell(r, [&](std::uint32_t b) {
        for (std::uint32_t e = bucketStart_[b]; e < bucketStart_[b + 1]; ++e) {
          const Entry& entry = bucketItems_[e];
          // Still ones never share a mover's group: overlap and a trigger decide.
          if ((a.trigger || entry.trigger) && a.bounds.overlaps(entry.bounds)) consider(entry.item);
        }
      });
    }
    for (std::uint32_t s : large_)
      if (mayTouch(a, items[s])) out.emplace_back(std::min(m, s), std::max(m, s));
  }

  for (std::size_t i = 0; i < sweep_.size(); ++i) {
    const Item& a = items[sweep_[i]];
    for (std::size_t j = i + 1;
         j < sweep_.size() && items[sweep_[j]].bounds.min[axis] <= a.bounds.max[axis]; ++j)
      if (mayTouch(a, items[sweep_[j]]))
        out.emplace_back(std::min(sweep_[i], sweep_[j]), std::max(sweep_[i], sweep_[j]));
  }
}

}  // namespace engine::physics
