// Desktop network: a timer thread answers loads like a remote server would; shows open the
// overlay on the main thread. Every report goes out through the adapter's sink.
#include "platform/ads/DesktopNetwork.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "platform/ads/AdOverlay.h"
#include "platform/events/MainQueue.h"

namespace platform::ads {

namespace {

using Clock = std::chrono::steady_clock;

// A load is answered by one of two routes, chosen once in the constructor: a delayed task on a
// headless clock, or an entry in due_ that the timer thread picks up. With a headless clock due_
// stays empty and the thread sleeps until destruction.
class DesktopSource final : public AdSource {
 public:
  DesktopSource(DesktopNetworkConfig config, engine::World& world, MainQueue* clock)
      : config_(std::move(config)),
        world_(world),
        clock_(clock && clock->headless() ? clock : nullptr),
        random_(config_.seed ? config_.seed : std::random_device{}()),
        sink_(std::make_shared<Sink>()),
        timer_([this] { run(); }) {}

  ~DesktopSource() override {
    {
      // stop_ is set under the mutex so that the timer thread cannot miss it between testing it
      // and going to sleep. Loads still waiting in due_ are never answered.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    // The thread uses the members, so it has to end before they are destroyed; a report it is
    // delivering is finished first.
    timer_.join();
    if (auto* banner = banner_.get()) banner->destroy();
  }

  void connect(Sink sink) override {
    std::lock_guard lock(mutex_);
    *sink_ = std::move(sink);
  }

  void load(const AdKey& key, std::uint64_t ticket) override {
    // Decided now, on the main thread, so a seeded run is the same run every time.
    AdReport r{Report::Loaded, key, ticket, {}, {}};
    // The distribution needs a probability from 0 to 1, hence the clamp: a rate of 1.5 counts as 1
    // and fills every load, and -1 counts as 0 and fills none.
    std::bernoulli_distribution fills(std::clamp(config_.fillRate, 0.0, 1.0));
    if (!fills(random_)) {
      const auto& kinds = config_.failures;
      const AdErrorKind kind =
          kinds.empty()
              ? AdErrorKind::NoFill
              : kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(random_)];
      r.what = Report::LoadFailed;
      r.error = {kind, std::string(errorKindSdkText(kind))};
    }
    if (clock_) {
      // On the run's clock: the answer is a delayed task, dropped if the load is cancelled.
      onClock_->insert(ticket);
      std::weak_ptr<std::set<std::uint64_t>> pending = onClock_;
      std::weak_ptr<Sink> sink = sink_;
      // The task may run after this source is gone, so it holds weak pointers and then does
      // nothing. An erase that returns 0 means cancel() has already taken the ticket out.
      clock_->postAfter(std::chrono::duration<double>(std::max(0.0, config_.loadSeconds)),
                        [pending, sink, r = std::move(r)] {
                          auto tickets = pending.lock();
                          auto to = sink.lock();
                          if (!tickets || !to || tickets->erase(r.ticket) == 0 || !*to) return;
                          (*to)(r);
                        });
      return;
    }
    const auto due =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(std::max(0.0, config_.loadSeconds)));
    {
      std::lock_guard lock(mutex_);
      due_.emplace(due, std::move(r));
    }
    wake_.notify_all();
  }

  void show(const AdKey& key, std::uint64_t ticket) override {
    // One banner stands at a time: a new one replaces the old, and Opened is reported before
    // show() returns.
    if (key.format == AdFormat::Banner) {
      if (auto* old = banner_.get()) old->destroy();
      banner_ = AdOverlay::openBanner(world_, config_.label, key.position);
      bannerTicket_ = ticket;
      send({Report::Opened, key, ticket, {}, {}});
      return;
    }
    OverlayLook look;
    look.rewarded = key.format == AdFormat::Rewarded;
    look.label = config_.label;
    look.movie = look.rewarded ? config_.rewardedMovie : config_.interstitialMovie;
    look.closeAfterSeconds = config_.closeAfterSeconds;
    look.rewardAfterSeconds = config_.rewardAfterSeconds;
    look.skipAfterSeconds = config_.skipAfterSeconds;
    look.reward = config_.reward;
    // The overlay may outlive this source; its reports are then dropped.
    std::weak_ptr<Sink> weak = sink_;
    AdOverlay::open(world_, look, [weak, key, ticket](Report what, const Reward& reward) {
      // Named fields rather than a braced list: g++ 12 at -O3 warns falsely on the latter.
      AdReport report;
      report.what = what;
      report.key = key;
      report.ticket = ticket;
      report.reward = reward;
      if (auto sink = weak.lock(); sink && *sink) (*sink)(report);
    });
  }

  void cancel(const AdKey& key, std::uint64_t ticket) override {
    // The ticket must match the banner on screen: if banner 7 was replaced by banner 9, cancelling
    // 7 leaves 9 standing.
    if (key.format == AdFormat::Banner && ticket == bannerTicket_) {
      if (auto* banner = banner_.get()) banner->destroy();
      banner_.reset();
      bannerTicket_ = 0;
    }
    onClock_->erase(ticket);
    std::lock_guard lock(mutex_);
    std::erase_if(due_, [&](const auto& kv) { return kv.second.ticket == ticket; });
  }

 private:
  void send(AdReport r) {
    if (*sink_) (*sink_)(std::move(r));
  }

  // The loads' answers, each at its time, from this thread: as an SDK's network thread would.
  void run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (due_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const auto next = due_.begin()->first;
      // Woken before the time is up, by a new load or for no reason, the loop starts over, because
      // the earliest entry may have changed.
      if (wake_.wait_until(lock, next) != std::cv_status::timeout && Clock::now() < next) continue;
      std::vector<AdReport> ready;
      // Takes everything due by now: with answers due at 1.0, 1.0 and 1.2 seconds, waking at 1.05
      // takes two and leaves the third for the next round.
      while (!due_.empty() && due_.begin()->first <= Clock::now()) {
        ready.push_back(std::move(due_.begin()->second));
        due_.erase(due_.begin());
      }
      // The sink is copied under the lock but called without it, so load() and cancel() need not
      // wait for the receiver. A report already taken out can therefore still arrive after its
      // cancel; its ticket tells the receiver which load it belongs to.
      const Sink sink = *sink_;
      lock.unlock();
      for (auto& r : ready)
        if (sink) sink(std::move(r));
      lock.lock();
    }
  }

  const DesktopNetworkConfig config_;
  engine::World& world_;
  MainQueue* clock_;  // set in headless runs only
  std::shared_ptr<std::set<std::uint64_t>> onClock_ = std::make_shared<std::set<std::uint64_t>>();
  std::mt19937 random_;
  std::shared_ptr<Sink> sink_;
  engine::Ref<engine::SceneObject> banner_;
  std::uint64_t bannerTicket_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  // Sorted by due time, so begin() is the next answer; loads due at the same instant are all kept.
  std::multimap<Clock::time_point, AdReport> due_;
  bool stop_ = false;
  std::thread timer_;  // last: it starts once everything above exists
};

}  // namespace

// The source keeps a reference to the world, which must outlive it; clock may be null.
std::shared_ptr<AdSource> makeDesktopSource(DesktopNetworkConfig config, engine::World& world,
                                            MainQueue* clock) {
  return std::make_shared<DesktopSource>(std::move(config), world, clock);
}

}  // namespace platform::ads
