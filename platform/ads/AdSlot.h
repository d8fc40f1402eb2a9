// One loadable ad and its life: empty, loading, ready, showing, and back to empty. Every
// report passes through accept(), which lets through only what is news, so whatever an SDK
// does (reports twice, late, for an ad long gone, a reward without a show), the game sees:
//   - at most one Loaded or LoadFailed per load, and only while loading;
//   - per show at most one each of Opened, Started, Rewarded, Ended, Clicked, LeftApplication;
//   - at most one Closed or ShowFailed per show, which ends it; nothing of that show after;
//   - a reward only during the show it belongs to.
#pragma once

#include <cstdint>

#include "platform/ads/AdSource.h"

namespace platform::ads {

class AdSlot {
 public:
  enum class State { Empty, Loading, Ready, Showing };

  // Starts a load under `ticket` (fresh, never 0: the adapter counts them). False, and nothing
  // changes, unless the slot is empty.
  bool beginLoad(std::uint64_t ticket);
  // The ticket of the ad to show; 0 unless one is ready.
  std::uint64_t beginShow();
  // The ad is dropped: everything still on its way is stale.
  void drop();

  // True when the report is news; the slot's state follows it.
  bool accept(const AdReport& report);

  State state() const { return state_; }
  std::uint64_t ticket() const { return ticket_; }
  bool ready() const { return state_ == State::Ready; }
  bool showing() const { return state_ == State::Showing; }

 private:
  State state_ = State::Empty;
  std::uint64_t ticket_ = 0;
  std::uint32_t seen_ = 0;  // one bit per Report kind, for the current show
};

}  // namespace platform::ads
