// Ad network A: banner, interstitial and rewarded video, in the shape of its SDK.
//
// Contract for every event below: it runs on the main thread (inside MainQueue::pump, before
// the frame's world step), never inside the call that caused it, and at most once per load or
// per show (see AdSlot). After an ad object is destroyed or dropped, none of its events run.
// A show asked with nothing loaded does nothing. Events registered after a report arrived do
// not see that report.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdSource.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/Listeners.h"
#include "platform/events/MainQueue.h"

namespace platform::ads {

class NetAInterstitial {
 public:
  struct Events {
    std::function<void()> loaded;
    std::function<void(const std::string& message)> failedToLoad;
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void()> leftApplication;
  };
  virtual ~NetAInterstitial() = default;
  virtual void setEvents(Events events) = 0;
  virtual void load(const AdRequest& request) = 0;
  // True exactly when show() will display an ad.
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
  // Drops the ad; later events of this object never run. The object itself stays valid.
  virtual void destroy() = 0;
};

// The SDK's single rewarded video object: load, show, load again after it closes.
class NetARewardedVideo {
 public:
  struct Events {
    std::function<void()> loaded;
    std::function<void(const std::string& message)> failedToLoad;
    std::function<void()> opened;
    std::function<void()> started;
    // The video earned its reward (watched to the end); at most once per show, before closed.
    std::function<void(const Reward& reward)> rewarded;
    std::function<void()> closed;
    std::function<void()> leftApplication;
  };
  virtual ~NetARewardedVideo() = default;
  // The object is shared by every ad manager: each listener hears every event while its token
  // lives.
  virtual Listening listen(Events events) = 0;
  virtual void load(const AdRequest& request, const std::string& unitId) = 0;
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
};

// Shows itself once loaded, until destroyed.
class NetABanner {
 public:
  virtual ~NetABanner() = default;
  virtual void load(const AdRequest& request) = 0;
  virtual void destroy() = 0;
  virtual bool destroyed() const = 0;
  virtual BannerPosition position() const = 0;
};

class NetworkA {
 public:
  virtual ~NetworkA() = default;
  // Loads asked before this fail with NotInitialised.
  virtual void initialize(const std::string& appId) = 0;
  virtual std::unique_ptr<NetAInterstitial> createInterstitial(const std::string& unitId) = 0;
  virtual NetARewardedVideo& rewardedVideo() = 0;
  // The network's standard banner size at the given place on the screen.
  virtual std::unique_ptr<NetABanner> createBanner(const std::string& unitId,
                                                   BannerPosition position) = 0;
};

// The adapter over a source: the desktop network or a test fake.
std::unique_ptr<NetworkA> makeNetworkA(std::shared_ptr<AdSource> source, MainQueue& queue);

}  // namespace platform::ads
