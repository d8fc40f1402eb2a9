// The one hand-over point from worker threads (downloads, SDK callbacks, mail, push) to the
// main thread: workers post closures, the frame loop runs them once per frame, in order.
//
// It also keeps the run's clock for what the outside world does later: real time in a window;
// in a headless run the frames' own time, and each pump first waits (in real time, bounded by
// each call's own timeout) for the answers that are owed, so a headless run sees its servers
// and gives the same frames on a fast or a slow machine.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class MainQueue {
 public:
  using Task = std::function<void()>;
  using Seconds = std::chrono::duration<double>;

  enum class Clock {
    Real,    // windowed runs: nothing waits, delays are wall-clock time
    Frames,  // headless runs: delays count the frames' time; pumps wait for owed answers
  };

  // An answer a worker owes the game (a network call in flight). Post the answer through it;
  // dropping every copy unanswered (the call was cancelled) releases the wait as well.
  class Owed {
   public:
    Owed() = default;
    // Any thread. Posts the answer and releases the wait; later posts are dropped.
    void post(Task task);
    explicit operator bool() const { return entry_ != nullptr; }

   private:
    friend class MainQueue;
    struct Entry;
    std::shared_ptr<Entry> entry_;
  };

  MainQueue();
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // Main thread, before the run starts.
  void setClock(Clock clock);
  Clock clock() const { return clock_; }
  bool headless() const { return clock_ == Clock::Frames; }
  // Main thread, once per frame with the Frames clock: the frame's (unscaled) length passed.
  void advance(Seconds frame);
  // The queue's clock: seconds since it was made (Real) or frames' time so far (Frames).
  Seconds now() const;

  // Any thread. Posting from inside a task is fine: it runs on the next pump, never in this one,
  // so a task that re-posts itself cannot stall a frame.
  void post(Task task);
  // Main thread: runs at the first pump at least `delay` later on the queue's clock.
  void postAfter(Seconds delay, Task task);
  // Any thread: an answer is owed within `within` of real time from now. With the Frames clock
  // the next pump waits until it is posted, dropped, or that time has passed.
  Owed expect(std::chrono::milliseconds within);

  // Main thread, once per frame. Returns how many tasks ran.
  std::size_t pump();

  // Any thread: tasks waiting for the next pump (delayed ones not yet due are not counted).
  std::size_t pending() const;
  // Any thread: answers still owed.
  std::size_t owed() const;

  struct Shared;

  // ---- outside answers a recording keeps and a replay gives back ----
  // An answer that arrives as data on a named channel. `apply` hands it to the game on the
  // main thread and says whether anyone was still there to take it; `payload` writes it down,
  // and runs (before `apply`, on the main thread) only while a recording listens.
  using Apply = std::function<bool()>;
  using Payload = std::function<nlohmann::json()>;
  using Replayer = std::function<void(const nlohmann::json& payload)>;
  // Main thread. A new channel named after `kind` and its place among the channels opened so
  // far ("ads.2"): the same run opens the same channels in the same order. `replay` takes a
  // recorded payload back.
  std::string openChannel(std::string_view kind, Replayer replay);
  void closeChannel(const std::string& name);
  // Any thread. While a recording is played back, live answers are dropped: the recorded ones
  // come instead, on the frames they came on. An answer a worker owes goes through `owed`, so a
  // headless run waits for it as for any other.
  void postAnswer(const std::string& channel, Payload payload, Apply apply, Owed owed = {});
  // Main thread. Each answer delivered is shown to `tap` (a recording), with its channel.
  void setAnswerTap(std::function<void(const std::string&, const nlohmann::json&)> tap);
  void setReplaying(bool on);
  bool replaying() const;
  // Main thread, replaying: hands a recorded answer to its channel. False when no channel of
  // that name is open.
  bool deliverRecorded(const std::string& channel, const nlohmann::json& payload);

 private:
  std::shared_ptr<Shared> shared_;
  Clock clock_ = Clock::Real;
  Seconds framesTime_{0};
  std::chrono::steady_clock::time_point born_ = std::chrono::steady_clock::now();
  std::vector<Task> running_;  // kept to reuse its storage from frame to frame
  std::atomic<bool> replaying_{false};
  std::map<std::string, int, std::less<>> opened_;  // channels per kind, main thread
  std::map<std::string, Replayer, std::less<>> channels_;
  std::function<void(const std::string&, const nlohmann::json&)> tap_;
};

}  // namespace platform
