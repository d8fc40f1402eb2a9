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

// Two layouts the grid files differently: a compact one, with movers flying far beyond its
// edge and into cells that share memory with cells inside it, and two clusters a long way
// apart, too sparse to lay out cell by cell.
TEST(PhysicsBroadPhase, FindsWhatAllPairsFindOutsideTheLevelAndAcrossSparseOnes) {
  struct Case {
    const char* name;
    glm::vec3 offsetOfHalf;  // where the second half of the still colliders sits
    float moverReach;        // movers spread this far round the centre
  };
  for (const Case& c : {Case{"compact, movers beyond", {0, 0, 0}, 400.0f},
                        Case{"two far clusters", {5000, 0, -3000}, 40.0f}}) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> at(-20.0f, 20.0f), size(0.2f, 1.5f),
        reach(-c.moverReach, c.moverReach);
    std::vector<BroadPhase::Item> items;
    for (int i = 0; i < 400; ++i) {
      const glm::vec3 base = i % 2 ? c.offsetOfHalf : glm::vec3(0.0f);
      items.push_back({around(base + glm::vec3(at(rng), 0, at(rng)), glm::vec3(size(rng))), false,
                       i % 3 != 0, 0});
    }
    for (int i = 0; i < 200; ++i) {
      const glm::vec3 base = i % 2 ? c.offsetOfHalf : glm::vec3(0.0f);
      const glm::vec3 at2 = i % 3 ? glm::vec3(at(rng), 0, at(rng))
                                  : glm::vec3(reach(rng), 0, reach(rng));  // most in, some far out
      items.push_back(
          {around(base + at2, glm::vec3(2.0f)), true, true, static_cast<std::uint32_t>(i + 1)});
    }
    BroadPhase bp;
    std::vector<BroadPhase::Pair> got;
    bp.findPairs(items, got);
    std::sort(got.begin(), got.end());
    const auto want = allPairs(items);
    EXPECT_EQ(got, want) << c.name;
    EXPECT_GT(want.size(), 20u) << c.name;
  }
}

// Still colliders kept from pass to pass: over many passes some move a little, some jump, some
// turn into movers or back, and the list grows and shrinks; the kept grid, the ones set aside
// since it was built and the empty entries they leave must always give what all pairs give.
TEST(PhysicsBroadPhase, StillCollidersChangingBetweenPassesAreFoundWhereTheyAreNow) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> at(-40.0f, 40.0f), size(0.2f, 2.0f), nudge(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 999);
  auto make = [&](int i) {
    BroadPhase::Item it;
    it.moving = i % 9 == 0;
    it.trigger = i % 2 == 0;
    it.group = it.moving ? static_cast<std::uint32_t>(i + 1) : 0;
    it.bounds = around({at(rng), 0, at(rng)}, glm::vec3(size(rng)));
    return it;
  };
  std::vector<BroadPhase::Item> items;
  for (int i = 0; i < 500; ++i) items.push_back(make(i));
  BroadPhase bp;
  std::vector<BroadPhase::Pair> got;
  for (int pass = 0; pass < 40; ++pass) {
    for (auto& it : items)
      if (it.moving) it.bounds = it.bounds.translated({nudge(rng), 0, nudge(rng)});
    const int changes = pass % 10 == 0 ? 200 : 6;  // now and then more than a rebuild's worth
    for (int k = 0; k < changes; ++k) {
      BroadPhase::Item& it = items[static_cast<std::size_t>(pick(rng)) % items.size()];
      switch (pick(rng) % 4) {
        case 0:
          it.bounds = it.bounds.translated({nudge(rng), 0, nudge(rng)});
          break;
        case 1:
          it = make(pick(rng));
          break;
        case 2:
          it.moving = !it.moving;
          it.group = it.moving ? 7u : 0u;
          break;
        default:
          it.trigger = !it.trigger;
          break;
      }
    }
    if (pass % 7 == 3) items.resize(items.size() - 40);
    if (pass % 7 == 5)
      for (int i = 0; i < 60; ++i) items.push_back(make(i));
    bp.findPairs(items, got);
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, allPairs(items)) << "pass " << pass;
  }
}

// A still collider that takes another number (the physics fills the place of one that went)
// is found by its new number, and its old one is free for a mover.
TEST(PhysicsBroadPhase, ARenumberedStillColliderIsFoundByItsNewNumber) {
  BroadPhase bp;
  for (std::uint32_t id = 0; id < 50; ++id)
    bp.setStill(id, around({static_cast<float>(id) * 3.0f, 0, 0}, glm::vec3(1.0f)), true);
  std::vector<BroadPhase::Pair> got;
  const BroadPhase::Mover probe{around({30, 0, 0}, glm::vec3(0.5f)), 60, 1, false};
  bp.findPairs(std::span(&probe, 1), got);  // the grid is built here
  ASSERT_EQ(got, (std::vector<BroadPhase::Pair>{{10, 60}}));
  bp.removeStill(49);
  bp.renumber(10, 49);
  EXPECT_FALSE(bp.isStill(10));
  const BroadPhase::Mover probes[] = {probe, {around({0, 0, 0}, glm::vec3(0.5f)), 10, 2, false}};
  bp.findPairs(probes, got);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<BroadPhase::Pair>{{0, 10}, {49, 60}}));
}

}  // namespace
