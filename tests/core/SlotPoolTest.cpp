// The slot pool behind tween handles: a key finds its slot only while that slot is live and of
// the key's generation, a freed slot is reused with a fresh value, and walking sees every slot.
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
