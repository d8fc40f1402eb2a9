// Tasks posted from workers run on the pumping thread, in order, and re-posts wait a frame.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/events/MainQueue.h"

// Posting only stores a task, and pump() runs the stored ones on the thread that calls it and
// returns how many ran. The worker is joined first, so all 100 are waiting, and the two vectors
// need no lock because only the pumping thread touches them.
TEST(MainQueue, WorkerTasksRunOnThePumpingThreadInPostOrder) {
  platform::MainQueue queue;
  std::vector<int> seen;
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i)
      queue.post([&, i] {
        seen.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
  });
  worker.join();
  EXPECT_EQ(queue.pending(), 100u);
  EXPECT_EQ(queue.pump(), 100u);
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(MainQueue, ATaskPostedFromATaskRunsOnTheNextPump) {
  platform::MainQueue queue;
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    // Each run queues another, so a pump that also took tasks added meanwhile would never return.
    queue.post(again);
  };
  queue.post(again);
  EXPECT_EQ(queue.pump(), 1u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(queue.pump(), 1u);
  EXPECT_EQ(runs, 2);
}

TEST(MainQueue, ManyWritersLoseNothing) {
  platform::MainQueue queue;
  std::atomic<int> total{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) queue.post([&] { total.fetch_add(1); });
    });
  std::size_t ran = 0;
  while (ran < 4000) ran += queue.pump();
  for (auto& t : writers) t.join();
  // With the writers done, this catches tasks left over or run twice. Either would push the count
  // past 4 * 1000.
  ran += queue.pump();
  EXPECT_EQ(ran, 4000u);
  EXPECT_EQ(total.load(), 4000);
}
