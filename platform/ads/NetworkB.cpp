// Network B's adapter: an interstitial loaded on request and a self-loading rewarded video.
#include "platform/ads/NetworkB.h"

#include "platform/ads/NetworkCore.h"

namespace platform::ads {

namespace {

// Forwards the reports of one unit to a handler of the adapter.
class Unit final : public AdUnit {
 public:
  Unit(NetworkCore& core, AdFormat format, std::function<void(const AdReport&)> onReport)
      : AdUnit(core, {format, ""}), onReport_(std::move(onReport)) {}
  // The adapter's units are declared after its core_, so they are destroyed first and this call
  // still finds a live core.
  ~Unit() override { core_.cancel(*this); }
  void deliver(const AdReport& r) override { onReport_(r); }

 private:
  std::function<void(const AdReport&)> onReport_;
};

class NetworkBImpl final : public NetworkB {
 public:
  // The report handlers capture this, so the object must stay at one address. They are handed over
  // before rv_ and is_ are constructed, which is fine because they run only when a report is
  // delivered.
  NetworkBImpl(std::shared_ptr<AdSource> source, MainQueue& queue)
      : core_(std::move(source), queue),
        interstitial_(core_, AdFormat::Interstitial,
                      [this](const AdReport& r) { onInterstitial(r); }),
        rewarded_(core_, AdFormat::Rewarded, [this](const AdReport& r) { onRewarded(r); }) {}

  Listening listenRewardedVideo(RewardedVideoEvents e) override { return rv_.add(std::move(e)); }
  Listening listenInterstitial(InterstitialEvents e) override { return is_.add(std::move(e)); }

  void init(const std::string&, std::optional<AdFormat> unit) override {
    core_.setInitialised();
    // Asking for interstitials alone leaves rewardedOn_ as it was, so no video is loaded on its
    // own until an init() with no unit or with Rewarded.
    if (!unit || *unit == AdFormat::Rewarded) {
      rewardedOn_ = true;
      keepRewardedLoaded();
    }
  }

  bool isInterstitialReady() const override { return interstitial_.slot().ready(); }
  void loadInterstitial() override { core_.load(interstitial_); }
  void showInterstitial() override {
    // A refused show has no report of its own, so the failure is made up here. Posting it through
    // later() keeps the handler from running inside the game's call.
    if (!core_.show(interstitial_))
      core_.later([this] {
        tellAll(is_, &InterstitialEvents::showFailed,
                AdError{AdErrorKind::NotReady, "no interstitial is ready"});
      });
  }

  bool isRewardedVideoAvailable() const override { return rewarded_.slot().ready(); }
  void showRewardedVideo() override {
    if (rewarded_.slot().ready()) {
      // Availability is withdrawn when the show is asked for, not when it closes. It is queued
      // because setAvailable() calls listeners directly.
      core_.later([this] { setAvailable(false); });  // before the show's own reports
      core_.show(rewarded_);
    } else {
      // A show with nothing ready also serves as the retry after a failed load. The current
      // request still ends in showFailed, even if that new load fills later.
      keepRewardedLoaded();
      core_.later([this] {
        tellAll(rv_, &RewardedVideoEvents::showFailed,
                AdError{AdErrorKind::NotReady, "no rewarded video is available"});
      });
    }
  }

  void onApplicationPause(bool) override {}
  void shouldTrackNetworkState(bool) override {}

 private:
  void onInterstitial(const AdReport& r) {
    switch (r.what) {
      case Report::Loaded:
        tellAll(is_, &InterstitialEvents::ready);
        break;
      case Report::LoadFailed:
        tellAll(is_, &InterstitialEvents::loadFailed, r.error);
        break;
      // One report gives two events, in this order: opened, then showSucceeded.
      case Report::Opened:
        tellAll(is_, &InterstitialEvents::opened);
        tellAll(is_, &InterstitialEvents::showSucceeded);
        break;
      case Report::Clicked:
        tellAll(is_, &InterstitialEvents::clicked);
        break;
      case Report::ShowFailed:
        tellAll(is_, &InterstitialEvents::showFailed, r.error);
        break;
      case Report::Closed:
        tellAll(is_, &InterstitialEvents::closed);
        break;
      default:
        break;
    }
  }

  void onRewarded(const AdReport& r) {
    switch (r.what) {
      case Report::Loaded:
        setAvailable(true);
        break;
      case Report::LoadFailed:
        break;  // tried again when next asked for
      case Report::Opened:
        tellAll(rv_, &RewardedVideoEvents::opened);
        break;
      case Report::Started:
        tellAll(rv_, &RewardedVideoEvents::started);
        break;
      case Report::Ended:
        tellAll(rv_, &RewardedVideoEvents::ended);
        break;
      case Report::Rewarded:
        // Listeners get the fixed placement name; the reward carried by the report is not passed
        // on.
        tellAll(rv_, &RewardedVideoEvents::rewarded, std::string(kNetBRewardPlacement));
        break;
      case Report::ShowFailed:
        tellAll(rv_, &RewardedVideoEvents::showFailed, r.error);
        keepRewardedLoaded();
        break;
      // Telling listeners before asking for the next load puts closed ahead of the next video's
      // availabilityChanged.
      case Report::Closed:
        tellAll(rv_, &RewardedVideoEvents::closed);
        keepRewardedLoaded();
        break;
      default:
        break;
    }
  }

  // The SDK keeps one video loaded; a load that failed is tried again when next asked for, so
  // a network that never fills costs one load per request, not a loop.
  void keepRewardedLoaded() {
    // Until init() has turned rewarded videos on, a show request reports its failure without
    // starting a load.
    if (rewardedOn_) core_.load(rewarded_);
  }

  void setAvailable(bool on) {
    // Listeners hear changes, not repeats. A load, a show and a reload give true, false, true; if
    // the reload fails, available_ is already false and nothing is told.
    if (on == available_) return;
    // Stored before the listeners are told, so a handler that leads back here is compared with the
    // new value.
    available_ = on;
    tellAll(rv_, &RewardedVideoEvents::availabilityChanged, on);
  }

  // Must stay ahead of the two units, which take it in their constructors and cancel through it in
  // their destructors.
  NetworkCore core_;
  Unit interstitial_;
  Unit rewarded_;
  ListenerList<RewardedVideoEvents> rv_;
  ListenerList<InterstitialEvents> is_;
  bool rewardedOn_ = false;
  bool available_ = false;
};

}  // namespace

std::unique_ptr<NetworkB> makeNetworkB(std::shared_ptr<AdSource> source, MainQueue& queue) {
  return std::make_unique<NetworkBImpl>(std::move(source), queue);
}

}  // namespace platform::ads
