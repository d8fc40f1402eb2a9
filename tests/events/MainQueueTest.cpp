// Tasks posted from workers run on the pumping thread, in order, and re-posts wait a frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// A headless pump waits for an answer a worker owes, however late it comes within its time.
TEST(MainQueue, AHeadlessPumpWaitsForOwedAnswersUpToTheirTimeout) {
  using namespace std::chrono_literals;
  platform::MainQueue queue;
  queue.setClock(platform::MainQueue::Clock::Frames);
  int answered = 0;
  auto owed = queue.expect(5s);
  std::thread slow([&, owed]() mutable {
    std::this_thread::sleep_for(50ms);
    owed.post([&] { ++answered; });
  });
  EXPECT_EQ(queue.pump(), 1u);
  EXPECT_EQ(answered, 1);
  slow.join();

  // An answer that never comes holds a frame no longer than its call's timeout.
  [[maybe_unused]] auto never = queue.expect(30ms);
  const auto start = std::chrono::steady_clock::now();
  queue.pump();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  EXPECT_EQ(queue.owed(), 0u);

  // A call dropped unanswered releases its wait at once.
  { auto dropped = queue.expect(60s); }
  EXPECT_EQ(queue.owed(), 0u);
  // A windowed pump never waits.
  platform::MainQueue windowed;
  [[maybe_unused]] auto pending = windowed.expect(60s);
  EXPECT_EQ(windowed.pump(), 0u);
}

// Delays count the frames' time headless, so they fall on the same frame on any machine.
TEST(MainQueue, DelayedTasksRunOnTheQueuesClock) {
  platform::MainQueue queue;
  queue.setClock(platform::MainQueue::Clock::Frames);
  std::vector<int> order;
  queue.postAfter(platform::MainQueue::Seconds(0.04), [&] { order.push_back(2); });
  queue.postAfter(platform::MainQueue::Seconds(0.04), [&] { order.push_back(3); });
  queue.postAfter(platform::MainQueue::Seconds(0.02), [&] { order.push_back(1); });
  int frames = 0;
  while (order.size() < 3 && frames < 10) {
    queue.advance(platform::MainQueue::Seconds(1.0 / 60));
    queue.pump();
    ++frames;
    if (frames == 1) {
      EXPECT_TRUE(order.empty());
    }
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(frames, 3);  // 0.04 s is reached in the third 60th
}

// Answers run in the order their calls were made, whichever server answered first.
TEST(MainQueue, OwedAnswersRunInTheOrderTheCallsWereMade) {
  platform::MainQueue queue;
  queue.setClock(platform::MainQueue::Clock::Frames);
  std::vector<int> order;
  auto first = queue.expect(std::chrono::seconds(5));
  auto second = queue.expect(std::chrono::seconds(5));
  second.post([&] { order.push_back(2); });
  first.post([&] { order.push_back(1); });
  queue.pump();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}
