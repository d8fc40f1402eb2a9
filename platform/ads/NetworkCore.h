// What the three network adapters share: the source, the main-thread router, the live ads and
// their slots, and the rule that reports reach only the ad they are about, once.
#pragma once

#include <memory>
#include <vector>

#include "platform/ads/AdSlot.h"
#include "platform/ads/ReportRouter.h"

namespace platform::ads {

class NetworkCore;

// One ad object of an adapter (an interstitial, the rewarded video, a banner, a placement).
class AdUnit {
 public:
  AdUnit(NetworkCore& core, AdKey key);
  virtual ~AdUnit();
  AdUnit(const AdUnit&) = delete;
  AdUnit& operator=(const AdUnit&) = delete;

  const AdKey& key() const { return key_; }
  AdSlot& slot() { return slot_; }
  const AdSlot& slot() const { return slot_; }

  // A report that passed the slot: news for this ad. Main thread.
  virtual void deliver(const AdReport& report) = 0;
  // Loads without a unit id fail as an invalid request (network A's ads have ids).
  virtual bool needsUnitId() const { return false; }

 protected:
  // A unit id known only at load time (network A's single rewarded video).
  void setUnit(std::string unit) { key_.unit = std::move(unit); }
  NetworkCore& core_;

 private:
  AdKey key_;
  AdSlot slot_;
};

class NetworkCore {
 public:
  NetworkCore(std::shared_ptr<AdSource> source, MainQueue& queue);

  bool initialised() const { return initialised_; }
  void setInitialised() { initialised_ = true; }

  // Starts a load for an empty unit; false when it is not empty. Before initialise the load
  // fails (next frame, like any answer) with NotInitialised; without a needed unit id, with
  // InvalidRequest.
  bool load(AdUnit& unit);
  // Shows a ready unit; false when none is ready.
  bool show(AdUnit& unit);
  // Drops the unit's ad at the source; nothing more of it reaches the unit.
  void cancel(AdUnit& unit);
  // A report made by the adapter itself, delivered like the source's.
  void inject(AdReport report);
  // Runs `task` on the main thread at the next pump, unless the adapter is gone by then: events
  // the adapter raises itself never run inside the call that caused them either.
  void later(std::function<void()> task);

  void add(AdUnit* unit) { units_.push_back(unit); }
  void remove(AdUnit* unit) { std::erase(units_, unit); }

 private:
  void route(const AdReport& report);

  std::shared_ptr<AdSource> source_;
  MainQueue& queue_;
  std::vector<AdUnit*> units_;
  bool initialised_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ReportRouter router_;  // last: it may deliver as soon as it exists
};

}  // namespace platform::ads
