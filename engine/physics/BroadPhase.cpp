// Sort-and-sweep along the axis where the colliders are most spread out. A radix sort keeps
// the sort linear; still colliders are only ever compared with moving ones.
#include "engine/physics/BroadPhase.h"

#include <algorithm>
#include <bit>

namespace engine::physics {

namespace {

// Float bits reordered so that unsigned comparison matches numeric order.
std::uint32_t sortableBits(float f) {
  const std::uint32_t u = std::bit_cast<std::uint32_t>(f);
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

}  // namespace

void BroadPhase::sortByMin(std::span<const Item> items, int axis) {
  const std::size_t n = items.size();
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    order_[i] = (std::uint64_t{sortableBits(items[i].bounds.min[axis])} << 32) | i;
  if (n < 64) {
    std::sort(order_.begin(), order_.end());
    return;
  }
  // Least significant digit first over the key's four bytes; each pass is stable.
  scratch_.resize(n);
  for (int shift = 32; shift < 64; shift += 8) {
    std::size_t count[257] = {};
    for (std::uint64_t k : order_) ++count[((k >> shift) & 0xFF) + 1];
    for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
    for (std::uint64_t k : order_) scratch_[count[(k >> shift) & 0xFF]++] = k;
    order_.swap(scratch_);
  }
}

void BroadPhase::findPairs(std::span<const Item> items, std::vector<Pair>& out) {
  out.clear();
  if (items.size() < 2) return;

  // Sweep along the axis with the widest spread of centres: fewest overlaps on it.
  glm::vec3 sum(0.0f), sumSq(0.0f);
  for (const Item& it : items) {
    const glm::vec3 c = (it.bounds.min + it.bounds.max) * 0.5f;
    sum += c;
    sumSq += c * c;
  }
  const glm::vec3 variance = sumSq - sum * sum / static_cast<float>(items.size());
  int axis = 0;
  if (variance.y > variance[axis]) axis = 1;
  if (variance.z > variance[axis]) axis = 2;
  const int other1 = (axis + 1) % 3, other2 = (axis + 2) % 3;

  sortByMin(items, axis);
  activeMoving_.clear();
  activeStill_.clear();

  for (std::uint64_t key : order_) {
    const auto i = static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
    const Item& a = items[i];
    const float start = a.bounds.min[axis];
    auto scan = [&](std::vector<std::uint32_t>& list) {
      for (std::size_t k = 0; k < list.size();) {
        const std::uint32_t j = list[k];
        const Item& b = items[j];
        if (b.bounds.max[axis] < start) {  // ended before this one starts: done with it
          list[k] = list.back();
          list.pop_back();
          continue;
        }
        ++k;
        if (!a.trigger && !b.trigger) continue;
        if (a.moving && b.moving && a.group == b.group) continue;
        if (a.bounds.min[other1] > b.bounds.max[other1] ||
            b.bounds.min[other1] > a.bounds.max[other1] ||
            a.bounds.min[other2] > b.bounds.max[other2] ||
            b.bounds.min[other2] > a.bounds.max[other2])
          continue;
        out.emplace_back(std::min(i, j), std::max(i, j));
      }
    };
    scan(activeMoving_);
    if (a.moving) scan(activeStill_);
    (a.moving ? activeMoving_ : activeStill_).push_back(i);
  }
}

}  // namespace engine::physics
