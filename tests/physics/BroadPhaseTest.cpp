// The broad phase finds exactly the pairs a plain all-pairs check finds, on a random level
// with colliders of every size, a ground and a big volume, and movers short and long.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/physics/BroadPhase.h"

using engine::physics::Aabb;
using engine::physics::BroadPhase;

namespace {

std::vector<BroadPhase::Pair> allPairs(const std::vector<BroadPhase::Item>& items) {
  std::vector<BroadPhase::Pair> out;
  for (std::uint32_t i = 0; i < items.size(); ++i)
    for (std::uint32_t j = i + 1; j < items.size(); ++j) {
      const auto &a = items[i], &b = items[j];
      if (!a.moving && !b.moving) continue;
      if (!a.trigger && !b.trigger) continue;
      if (a.moving && b.moving && a.group == b.group) continue;
      if (a.bounds.overlaps(b.bounds)) out.emplace_back(i, j);
    }
  return out;
}

Aabb around(glm::vec3 c, glm::vec3 half) {
  return {c - half, c + half};
}

TEST(PhysicsBroadPhase, FindsWhatAllPairsFind) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(-60.0f, 60.0f), up(0.0f, 8.0f), size(0.05f, 3.0f);
    std::vector<BroadPhase::Item> items;
    items.push_back({around({0, -0.5f, 0}, {200, 0.5f, 200}), false, false, 0});  // ground
    items.push_back({around({10, 5, 10}, {40, 5, 40}), false, true, 0});          // time-up volume
    for (int i = 0; i < 600; ++i) {
      BroadPhase::Item it;
      it.moving = i % 7 == 0;
      it.trigger = i % 3 != 0;
      it.group = it.moving ? static_cast<std::uint32_t>(i % 5 + 1) : 0;  // shared groups too
      glm::vec3 half(size(rng), size(rng), size(rng));
      if (it.moving && i % 2 == 0) half.z += 6.0f;  // a long sweep at a low frame rate
      it.bounds = around({at(rng), up(rng), at(rng)}, half);
      items.push_back(it);
    }
    // A mover whose sweep spans more cells than a lookup is worth.
    items.push_back({around({0, 2, 0}, {150, 1, 0.2f}), true, true, 99});

    BroadPhase bp;
    std::vector<BroadPhase::Pair> got;
    bp.findPairs(items, got);
    std::sort(got.begin(), got.end());
    const auto want = allPairs(items);
    EXPECT_EQ(got, want) << "seed " << seed;
    EXPECT_GT(want.size(), 50u);
    bp.findPairs(items, got);  // a second pass on warm storage gives the same
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
}

}  // namespace
