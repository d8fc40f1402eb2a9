// Swap-and-run keeps the lock out of the tasks, so a task may post again without deadlock.
// The state workers touch lives in a shared block, so an answer posted after the queue is gone
// (a worker that outlived its owner) is dropped instead of writing to freed memory.
#include "platform/events/MainQueue.h"

#include <algorithm>
#include <utility>

namespace platform {

struct MainQueue::Shared {
  mutable std::mutex mutex;
  std::condition_variable answered;
  std::vector<Task> waiting;
  // Delayed tasks by due time on the queue's clock; the sequence keeps equal times in order.
  std::multimap<double, Task> delayed;
  // Owed answers by id, with the real time after which nobody waits for them any more.
  std::map<std::uint64_t, std::chrono::steady_clock::time_point> owed;
  // Answers that came, by the id of what they answer: they run in the order the calls were
  // made, not the order the servers happened to answer in.
  std::map<std::uint64_t, Task> answers;
  std::uint64_t nextOwed = 1;
};

struct MainQueue::Owed::Entry {
  std::weak_ptr<Shared> shared;
  std::uint64_t id = 0;
  std::mutex mutex;
  bool released = false;

  // Answers (with a task) or gives up (without); only the first call counts.
  void release(Task task) {
    {
      std::lock_guard lock(mutex);
      if (released) return;
      released = true;
    }
    auto queue = shared.lock();
    if (!queue) return;
    {
      std::lock_guard lock(queue->mutex);
      if (task) queue->answers.emplace(id, std::move(task));
      queue->owed.erase(id);
    }
    queue->answered.notify_all();
  }
  ~Entry() { release(nullptr); }
};

void MainQueue::Owed::post(Task task) {
  if (entry_) entry_->release(task ? std::move(task) : Task([] {}));
}

MainQueue::MainQueue() : shared_(std::make_shared<Shared>()) {}

MainQueue::~MainQueue() = default;

void MainQueue::setClock(Clock clock) {
  clock_ = clock;
}

void MainQueue::advance(Seconds frame) {
  if (clock_ == Clock::Frames && frame.count() > 0) framesTime_ += frame;
}

MainQueue::Seconds MainQueue::now() const {
  if (clock_ == Clock::Frames) return framesTime_;
  return std::chrono::steady_clock::now() - born_;
}

void MainQueue::post(Task task) {
  if (!task) return;
  std::lock_guard lock(shared_->mutex);
  shared_->waiting.push_back(std::move(task));
}

void MainQueue::postAfter(Seconds delay, Task task) {
  if (!task) return;
  const double due = (now() + std::max(delay, Seconds(0))).count();
  std::lock_guard lock(shared_->mutex);
  shared_->delayed.emplace(due, std::move(task));
}

MainQueue::Owed MainQueue::expect(std::chrono::milliseconds within) {
  Owed owed;
  owed.entry_ = std::make_shared<Owed::Entry>();
  owed.entry_->shared = shared_;
  std::lock_guard lock(shared_->mutex);
  owed.entry_->id = shared_->nextOwed++;
  shared_->owed.emplace(owed.entry_->id, std::chrono::steady_clock::now() + std::max(within, {}));
  return owed;
}

std::size_t MainQueue::pump() {
  {
    std::unique_lock lock(shared_->mutex);
    if (clock_ == Clock::Frames) {
      // A headless frame sees every answer that is on its way, however slow the machine or the
      // server; an answer that never comes is waited for no longer than its call's timeout.
      while (!shared_->owed.empty()) {
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(shared_->owed, [&](const auto& entry) { return entry.second <= now; });
        if (shared_->owed.empty()) break;
        auto first =
            std::min_element(shared_->owed.begin(), shared_->owed.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        const auto until = first->second;  // a copy: the entry may go while this waits
        shared_->answered.wait_until(lock, until);
      }
    }
    for (auto& [id, task] : shared_->answers) running_.push_back(std::move(task));
    shared_->answers.clear();
    const double now = this->now().count();
    auto due = shared_->delayed.upper_bound(now);
    for (auto it = shared_->delayed.begin(); it != due; ++it)
      running_.push_back(std::move(it->second));
    shared_->delayed.erase(shared_->delayed.begin(), due);
    for (auto& task : shared_->waiting) running_.push_back(std::move(task));
    shared_->waiting.clear();
  }
  const std::size_t count = running_.size();
  for (auto& task : running_) task();
  running_.clear();
  return count;
}

std::size_t MainQueue::pending() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->waiting.size() + shared_->answers.size();
}

std::size_t MainQueue::owed() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->owed.size();
}

}  // namespace platform

namespace platform {

std::string MainQueue::openChannel(std::string_view kind, Replayer replay) {
  const int n = ++opened_[std::string(kind)];
  std::string name = std::string(kind) + "." + std::to_string(n);
  channels_[name] = std::move(replay);
  return name;
}

void MainQueue::closeChannel(const std::string& name) {
  channels_.erase(name);
}

void MainQueue::postAnswer(const std::string& channel, Payload payload, Apply apply, Owed owed) {
  if (!apply || replaying_) return;
  Task task = [this, channel, payload = std::move(payload), apply = std::move(apply)] {
    if (!tap_ || !payload) {
      apply();
      return;
    }
    const nlohmann::json written = payload();
    // Only what reached the game is kept: an answer for an object already gone is not news.
    if (apply()) tap_(channel, written);
  };
  if (owed)
    owed.post(std::move(task));
  else
    post(std::move(task));
}

void MainQueue::setAnswerTap(std::function<void(const std::string&, const nlohmann::json&)> tap) {
  tap_ = std::move(tap);
}

void MainQueue::setReplaying(bool on) {
  replaying_ = on;
}

bool MainQueue::replaying() const {
  return replaying_;
}

bool MainQueue::deliverRecorded(const std::string& channel, const nlohmann::json& payload) {
  auto it = channels_.find(channel);
  if (it == channels_.end() || !it->second) return false;
  const Replayer replay = it->second;  // the call may close the channel
  replay(payload);
  return true;
}

}  // namespace platform
