// Ad network C, a video network: placements (a default one for interstitial-like videos and
// named ones such as a rewarded placement) that the SDK keeps loaded after initialise, and a
// show result at the end of each show.
//
// Same contract as network A. Each show ends with exactly one didFinish (and its callback, if
// given): Finished when the video played to its end, Skipped when closed before, Failed when it
// could not be shown (also when nothing was ready).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdSource.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/Listeners.h"
#include "platform/events/MainQueue.h"

namespace platform::ads {

class NetworkC {
 public:
  struct Events {
    std::function<void(const std::string& placementId)> ready;
    std::function<void(const std::string& message)> didError;
    std::function<void(const std::string& placementId)> didStart;
    std::function<void(const std::string& placementId, ShowResult result)> didFinish;
  };
  using ResultCallback = std::function<void(ShowResult)>;

  virtual ~NetworkC() = default;
  // Every listener hears every event while its token lives.
  virtual Listening listen(Events events) = 0;
  virtual bool isInitialized() const = 0;
  virtual void initialize(const std::string& gameId) = 0;
  // "" is the default placement.
  virtual bool isReady(const std::string& placementId = "") const = 0;
  virtual void show(const std::string& placementId = "", ResultCallback onResult = {}) = 0;
};

// `placements`: the placements the SDK keeps loaded, the first being the default (from the
// network's settings); the default shows as an interstitial, the others as rewarded videos.
std::unique_ptr<NetworkC> makeNetworkC(std::shared_ptr<AdSource> source, MainQueue& queue,
                                       std::vector<std::string> placements = {"video",
                                                                              "rewardedVideo"});

}  // namespace platform::ads
