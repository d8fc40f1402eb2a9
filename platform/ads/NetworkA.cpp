// Network A's adapter: its three ad objects over the shared core.
#include "platform/ads/NetworkA.h"

#include "platform/ads/NetworkCore.h"

namespace platform::ads {

namespace {

// Adapts one shared NetworkCore to the interstitial, rewarded video and banner objects the game
// holds. Requests go from an ad object to the core, and reports come back through its deliver(),
// where deliverTo() picks the matching handler. Interstitials and banners are made per call and
// can be dropped for good, while the rewarded video is a single object whose reports go to a list
// of listeners. Handlers left unset are skipped.
template <class F, class... A>
void fire(const F& f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}

// A report as the events of one ad object hear it. The rewarded video's events also know of
// the video starting and earning its reward, and the SDK closes a show that failed.
template <class Events>
void deliverTo(const Events& e, const AdReport& r) {
  // Tells the two Events types apart at compile time. The interstitial's has no started or
  // rewarded member, so the block under if constexpr must not be compiled for it.
  constexpr bool video = requires(const Events& x) {
    x.rewarded;
  };
  switch (r.what) {
    case Report::Loaded:
      return fire(e.loaded);
    case Report::LoadFailed:
      return fire(e.failedToLoad, r.error.message);
    case Report::Opened:
      return fire(e.opened);
    case Report::Closed:
      return fire(e.closed);
    case Report::LeftApplication:
      return fire(e.leftApplication);
    default:
      break;
  }
  if constexpr (video) {
    if (r.what == Report::Started) fire(e.started);
    if (r.what == Report::Rewarded) fire(e.rewarded, r.reward);
    if (r.what == Report::ShowFailed) fire(e.closed);
  }
}

// An ad object the game can destroy: from then on it loads, shows and hears nothing.
class DroppableUnit : public AdUnit {
 public:
  using AdUnit::AdUnit;
  // This also runs for units that were never loaded or were already dropped, so cancel() has to
  // accept a unit with nothing under way.
  ~DroppableUnit() override { core_.cancel(*this); }
  bool needsUnitId() const override { return true; }

 protected:
  void loadUnlessDropped() {
    if (!dropped_) core_.load(*this);
  }
  void drop() {
    dropped_ = true;
    core_.cancel(*this);
  }
  // Nothing sets this back to false: a destroyed object stays valid to call, but its loads and
  // shows do nothing.
  bool dropped_ = false;
};

// DroppableUnit is a private base, so the game reaches this object through NetAInterstitial alone,
// while members can still pass *this to the core.
class Interstitial final : public NetAInterstitial, DroppableUnit {
 public:
  Interstitial(NetworkCore& core, std::string unit)
      : DroppableUnit(core, {AdFormat::Interstitial, std::move(unit)}) {}
  void setEvents(Events e) override { events_ = std::move(e); }
  void load(const AdRequest&) override { loadUnlessDropped(); }
  bool isLoaded() const override { return !dropped_ && slot().ready(); }
  void show() override {
    if (!dropped_) core_.show(*this);
  }
  void destroy() override { drop(); }
  void deliver(const AdReport& r) override { deliverTo(events_, r); }

 private:
  Events events_;
};

class RewardedVideo final : public NetARewardedVideo, public AdUnit {
 public:
  explicit RewardedVideo(NetworkCore& core) : AdUnit(core, {AdFormat::Rewarded, ""}) {}
  bool needsUnitId() const override { return true; }
  Listening listen(Events e) override { return events_.add(std::move(e)); }
  void load(const AdRequest&, const std::string& unitId) override {
    // Returning before setUnit() keeps the unit id of an ad that is loading, loaded or on screen
    // from being swapped under it.
    if (slot().state() != AdSlot::State::Empty) return;  // loading, loaded or on screen
    setUnit(unitId);
    core_.load(*this);
  }
  bool isLoaded() const override { return slot().ready(); }
  void show() override { core_.show(*this); }
  void deliver(const AdReport& r) override {
    // A listener whose token is dropped by an earlier listener's handler is skipped for the rest
    // of this report.
    events_.each([&](const Events& e) { deliverTo(e, r); });
  }

 private:
  ListenerList<Events> events_;
};

class Banner final : public NetABanner, DroppableUnit {
 public:
  Banner(NetworkCore& core, std::string unit, BannerPosition position)
      : DroppableUnit(core, {AdFormat::Banner, std::move(unit), position}), position_(position) {}
  void load(const AdRequest&) override { loadUnlessDropped(); }
  void destroy() override { drop(); }
  bool destroyed() const override { return dropped_; }
  BannerPosition position() const override { return position_; }
  // The banner displays itself once loaded: its show starts right away.
  void deliver(const AdReport& r) override {
    // The other reports are ignored, as NetABanner offers no events to pass them to.
    if (r.what == Report::Loaded) core_.show(*this);
  }

 private:
  BannerPosition position_;
};

class NetworkAImpl final : public NetworkA {
 public:
  NetworkAImpl(std::shared_ptr<AdSource> source, MainQueue& queue)
      : core_(std::move(source), queue), rewarded_(core_) {}
  void initialize(const std::string&) override { core_.setInitialised(); }
  std::unique_ptr<NetAInterstitial> createInterstitial(const std::string& unitId) override {
    // The new object calls back into core_ when it is destroyed, so it must go before this network
    // does.
    return std::make_unique<Interstitial>(core_, unitId);
  }
  NetARewardedVideo& rewardedVideo() override { return rewarded_; }
  std::unique_ptr<NetABanner> createBanner(const std::string& unitId,
                                           BannerPosition position) override {
    return std::make_unique<Banner>(core_, unitId, position);
  }

 private:
  // Declared before rewarded_, which is constructed with a reference to it.
  NetworkCore core_;
  RewardedVideo rewarded_;
};

}  // namespace

std::unique_ptr<NetworkA> makeNetworkA(std::shared_ptr<AdSource> source, MainQueue& queue) {
  return std::make_unique<NetworkAImpl>(std::move(source), queue);
}

}  // namespace platform::ads
