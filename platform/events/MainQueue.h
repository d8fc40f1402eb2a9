// The one hand-over point from worker threads (downloads, SDK callbacks, mail, push) to the
// main thread: workers post closures, the frame loop runs them once per frame, in order.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class MainQueue {
 public:
  using Task = std::function<void()>;

  // Any thread. Posting from inside a task is fine: it runs on the next pump, never in this one,
  // so a task that re-posts itself cannot stall a frame.
  void post(Task task);

  // Main thread, once per frame. Returns how many tasks ran.
  std::size_t pump();

  // Any thread: tasks waiting for the next pump.
  std::size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Task> waiting_;
  std::vector<Task> running_;  // kept to reuse its storage from frame to frame
};

}  // namespace platform
