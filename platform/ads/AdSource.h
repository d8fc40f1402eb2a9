// What sits behind a network adapter: the SDK itself, or here a stand-in for it (the desktop
// network or the test fake). It loads and shows ads and reports what happened, from any thread,
// as often and in whatever order it likes; the adapters turn that into the clean events their
// interfaces promise (see AdSlot).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ads/AdTypes.h"

namespace platform::ads {

// One ad of one network: the format and the unit or placement id it was asked for.
struct AdKey {
  AdFormat format = AdFormat::Interstitial;
  std::string unit;
  BannerPosition position = BannerPosition::Bottom;  // banners only
  bool operator==(const AdKey&) const = default;
};

enum class Report {
  Loaded,
  LoadFailed,
  Opened,
  Started,
  Rewarded,
  Ended,  // the video reached its end
  Clicked,
  LeftApplication,
  ShowFailed,
  Closed,
};

struct AdReport {
  Report what = Report::Loaded;
  AdKey key;
  std::uint64_t ticket = 0;  // the load this is about; a show carries its load's ticket
  AdError error;             // LoadFailed, ShowFailed
  Reward reward;             // Rewarded
};

class AdSource {
 public:
  using Sink = std::function<void(AdReport)>;  // callable from any thread
  virtual ~AdSource() = default;

  // Main thread, once, before anything else: where reports go.
  virtual void connect(Sink sink) = 0;
  // Main thread. Answers later with Loaded or LoadFailed for the ticket.
  virtual void load(const AdKey& key, std::uint64_t ticket) = 0;
  // Main thread, only for a ticket that reported Loaded. Answers with the show's reports.
  virtual void show(const AdKey& key, std::uint64_t ticket) = 0;
  // Main thread: the ad is dropped (a destroyed banner or interstitial); nothing more is owed.
  virtual void cancel(const AdKey& key, std::uint64_t ticket) = 0;
};

}  // namespace platform::ads
