// Swap-and-run keeps the lock out of the tasks, so a task may post again without deadlock.
#include "platform/events/MainQueue.h"

#include <utility>

namespace platform {

void MainQueue::post(Task task) {
  if (!task) return;
  std::lock_guard lock(mutex_);
  waiting_.push_back(std::move(task));
}

std::size_t MainQueue::pump() {
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return 0;
    running_.swap(waiting_);
  }
  const std::size_t count = running_.size();
  for (auto& task : running_) task();
  running_.clear();
  return count;
}

std::size_t MainQueue::pending() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

}  // namespace platform
