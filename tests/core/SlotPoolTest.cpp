// The slot pool behind tween handles: a key finds its slot only while that slot is live and of
// the key's generation, a freed slot is reused with fresh values in every column, and walking
// sees every slot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/SlotPool.h"

namespace {

struct Note {
  std::string text;
  std::shared_ptr<int> held;
};

TEST(SlotPool, ReleasedKeyFindsNothingEvenAfterItsSlotIsReused) {
  engine::SlotPool<Note> pool;
  const auto first = pool.acquire();
  pool[first.index].text = "first";
  pool.release(first.index);
  EXPECT_EQ(pool.find(first.index, first.generation), nullptr);

  const auto second = pool.acquire();
  ASSERT_EQ(second.index, first.index);  // the freed slot, not a new one
  EXPECT_NE(second.generation, first.generation);
  EXPECT_EQ(pool[second.index].text, "");  // a fresh value, nothing left from the first
  EXPECT_EQ(pool.find(first.index, first.generation), nullptr);
  ASSERT_NE(pool.find(second.index, second.generation), nullptr);
  EXPECT_EQ(pool.find(second.index + 1, 0), nullptr);  // past the end
}

TEST(SlotPool, ReleaseDropsWhatTheSlotHeldAndReleasingTwiceFreesOnce) {
  engine::SlotPool<Note> pool;
  auto shared = std::make_shared<int>(7);
  const auto key = pool.acquire();
  pool[key.index].held = shared;
  pool.release(key.index);
  EXPECT_EQ(shared.use_count(), 1);
  pool.release(key.index);
  EXPECT_EQ(pool.liveCount(), 0u);
  // A double release must not hand the same slot out twice.
  const auto a = pool.acquire();
  const auto b = pool.acquire();
  EXPECT_NE(a.index, b.index);
  EXPECT_EQ(pool.liveCount(), 2u);
}

TEST(SlotPool, ADefaultKeyNamesNoSlot) {
  engine::SlotPool<Note> pool;
  pool.acquire();
  EXPECT_EQ(pool.find(0, 0), nullptr) << "a handle never set must not reach the first slot";
}

// Each slot's values in separate columns: they grow together, and a release resets every one.
TEST(SlotPool, ColumnsOfASlotGrowTogetherAndAreAllResetOnRelease) {
  struct Hot {
    float value = 0;
  };
  engine::SlotPool<Hot, Note> pool;
  auto shared = std::make_shared<int>(7);
  const auto a = pool.acquire();
  const auto b = pool.acquire();
  pool[b.index].value = 2;
  pool.get<Note>(b.index).held = shared;
  pool.get<Note>(a.index).text = "a";
  EXPECT_EQ(pool.get<Note>(b.index).text, "");
  pool.release(b.index);
  EXPECT_EQ(shared.use_count(), 1);
  const auto c = pool.acquire();
  ASSERT_EQ(c.index, b.index);
  EXPECT_EQ(pool[c.index].value, 0);
  EXPECT_EQ(pool.get<Note>(c.index).held, nullptr);
  EXPECT_EQ(pool.get<Note>(a.index).text, "a") << "a live neighbour keeps its values";
}

TEST(SlotPool, WalkingByIndexSeesLiveAndFreeSlots) {
  engine::SlotPool<Note> pool;
  const auto a = pool.acquire();
  const auto b = pool.acquire();
  pool.release(a.index);
  ASSERT_EQ(pool.size(), 2u);
  EXPECT_FALSE(pool.live(a.index));
  EXPECT_TRUE(pool.live(b.index));
  EXPECT_EQ(pool.liveCount(), 1u);
}

}  // namespace
