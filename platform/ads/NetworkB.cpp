// Network B's adapter: an interstitial loaded on request and a self-loading rewarded video.
#include "platform/ads/NetworkB.h"

#include "platform/ads/NetworkCore.h"

namespace platform::ads {

namespace {

template <class F, class... A>
void fire(const F& f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}

// Forwards the reports of one unit to a handler of the adapter.
class Unit final : public AdUnit {
 public:
  Unit(NetworkCore& core, AdFormat format, std::function<void(const AdReport&)> onReport)
      : AdUnit(core, {format, ""}), onReport_(std::move(onReport)) {}
  ~Unit() override { core_.cancel(*this); }
  void deliver(const AdReport& r) override { onReport_(r); }

 private:
  std::function<void(const AdReport&)> onReport_;
};

class NetworkBImpl final : public NetworkB {
 public:
  NetworkBImpl(std::shared_ptr<AdSource> source, MainQueue& queue)
      : core_(std::move(source), queue),
        interstitial_(core_, AdFormat::Interstitial,
                      [this](const AdReport& r) { onInterstitial(r); }),
        rewarded_(core_, AdFormat::Rewarded, [this](const AdReport& r) { onRewarded(r); }) {}

  void setRewardedVideoEvents(RewardedVideoEvents e) override { rv_ = std::move(e); }
  void setInterstitialEvents(InterstitialEvents e) override { is_ = std::move(e); }

  void init(const std::string&, std::optional<AdFormat> unit) override {
    core_.setInitialised();
    if (!unit || *unit == AdFormat::Rewarded) {
      rewardedOn_ = true;
      keepRewardedLoaded();
    }
  }

  bool isInterstitialReady() const override { return interstitial_.slot().ready(); }
  void loadInterstitial() override { core_.load(interstitial_); }
  void showInterstitial() override {
    if (!core_.show(interstitial_))
      core_.later([this] {
        fire(is_.showFailed, AdError{AdErrorKind::NotReady, "no interstitial is ready"});
      });
  }

  bool isRewardedVideoAvailable() const override { return rewarded_.slot().ready(); }
  void showRewardedVideo() override {
    if (rewarded_.slot().ready()) {
      core_.later([this] { setAvailable(false); });  // before the show's own reports
      core_.show(rewarded_);
    } else {
      keepRewardedLoaded();
      core_.later([this] {
        fire(rv_.showFailed, AdError{AdErrorKind::NotReady, "no rewarded video is available"});
      });
    }
  }

  void onApplicationPause(bool) override {}
  void shouldTrackNetworkState(bool) override {}

 private:
  void onInterstitial(const AdReport& r) {
    switch (r.what) {
      case Report::Loaded:
        fire(is_.ready);
        break;
      case Report::LoadFailed:
        fire(is_.loadFailed, r.error);
        break;
      case Report::Opened:
        fire(is_.opened);
        fire(is_.showSucceeded);
        break;
      case Report::Clicked:
        fire(is_.clicked);
        break;
      case Report::ShowFailed:
        fire(is_.showFailed, r.error);
        break;
      case Report::Closed:
        fire(is_.closed);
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
        fire(rv_.opened);
        break;
      case Report::Started:
        fire(rv_.started);
        break;
      case Report::Ended:
        fire(rv_.ended);
        break;
      case Report::Rewarded:
        fire(rv_.rewarded, std::string(kNetBRewardPlacement));
        break;
      case Report::ShowFailed:
        fire(rv_.showFailed, r.error);
        keepRewardedLoaded();
        break;
      case Report::Closed:
        fire(rv_.closed);
        keepRewardedLoaded();
        break;
      default:
        break;
    }
  }

  // The SDK keeps one video loaded; a load that failed is tried again when next asked for, so
  // a network that never fills costs one load per request, not a loop.
  void keepRewardedLoaded() {
    if (rewardedOn_) core_.load(rewarded_);
  }

  void setAvailable(bool on) {
    if (on == available_) return;
    available_ = on;
    fire(rv_.availabilityChanged, on);
  }

  NetworkCore core_;
  Unit interstitial_;
  Unit rewarded_;
  RewardedVideoEvents rv_;
  InterstitialEvents is_;
  bool rewardedOn_ = false;
  bool available_ = false;
};

}  // namespace

std::unique_ptr<NetworkB> makeNetworkB(std::shared_ptr<AdSource> source, MainQueue& queue) {
  return std::make_unique<NetworkBImpl>(std::move(source), queue);
}

}  // namespace platform::ads
