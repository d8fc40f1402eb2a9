// Ad network B, a mediation network: interstitials loaded on request, rewarded videos that the
// SDK keeps loaded by itself, and an availability event when that changes.
//
// Same contract as network A (main thread, never inside the causing call, at most once per
// load or show). Rewarded: `rewarded` at most once per show and only for the show the game
// asked for; after a show ends (closed or failed) the next video loads by itself.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/AdSource.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/Listeners.h"
#include "platform/events/MainQueue.h"

namespace platform::ads {

class NetworkB {
 public:
  struct RewardedVideoEvents {
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void(bool available)> availabilityChanged;
    std::function<void()> started;
    std::function<void()> ended;
    std::function<void(const std::string& placement)> rewarded;
    std::function<void(const AdError& error)> showFailed;
  };
  struct InterstitialEvents {
    std::function<void()> ready;
    std::function<void(const AdError& error)> loadFailed;
    std::function<void()> showSucceeded;
    std::function<void(const AdError& error)> showFailed;
    std::function<void()> clicked;
    std::function<void()> opened;
    std::function<void()> closed;
  };

  virtual ~NetworkB() = default;
  // Every listener hears every event while its token lives.
  virtual Listening listenRewardedVideo(RewardedVideoEvents events) = 0;
  virtual Listening listenInterstitial(InterstitialEvents events) = 0;
  // With no unit both formats start; with one, only that one (a second init adds the other).
  virtual void init(const std::string& appKey, std::optional<AdFormat> unit = {}) = 0;

  virtual bool isInterstitialReady() const = 0;
  // Nothing when one is ready or loading.
  virtual void loadInterstitial() = 0;
  virtual void showInterstitial() = 0;

  virtual bool isRewardedVideoAvailable() const = 0;
  virtual void showRewardedVideo() = 0;

  virtual void onApplicationPause(bool paused) = 0;
  virtual void shouldTrackNetworkState(bool track) = 0;
};

// The placement name network B reports with a reward.
inline constexpr const char* kNetBRewardPlacement = "DefaultRewardedVideo";

std::unique_ptr<NetworkB> makeNetworkB(std::shared_ptr<AdSource> source, MainQueue& queue);

}  // namespace platform::ads
