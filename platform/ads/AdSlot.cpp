// The rules that keep duplicate, stale and out-of-place reports away from the game.
#include "platform/ads/AdSlot.h"

namespace platform::ads {

// Ticket 0 is refused because it stands for no ad in accept() and beginShow().
bool AdSlot::beginLoad(std::uint64_t ticket) {
  if (state_ != State::Empty || ticket == 0) return false;
  state_ = State::Loading;
  ticket_ = ticket;
  seen_ = 0;
  return true;
}

// The show keeps its load's ticket, so accept() matches both kinds of report against one number.
std::uint64_t AdSlot::beginShow() {
  if (state_ != State::Ready) return 0;
  state_ = State::Showing;
  seen_ = 0;
  return ticket_;
}

void AdSlot::drop() {
  state_ = State::Empty;
  ticket_ = 0;
}

bool AdSlot::accept(const AdReport& r) {
  if (r.ticket == 0 || r.ticket != ticket_) return false;
  switch (r.what) {
    case Report::Loaded:
      if (state_ != State::Loading) return false;
      state_ = State::Ready;
      return true;
    case Report::LoadFailed:
      if (state_ != State::Loading) return false;
      // The ticket stays, but no report passes in Empty, and the next beginLoad() replaces it.
      state_ = State::Empty;
      return true;
    case Report::Closed:
    case Report::ShowFailed:
      if (state_ != State::Showing) return false;
      state_ = State::Empty;
      ticket_ = 0;
      return true;
    default: {
      if (state_ != State::Showing) return false;
      // Opened has value 2, so its bit is 4; a second Opened in the same show finds it set and is
      // refused.
      const std::uint32_t bit = 1u << static_cast<unsigned>(r.what);
      if (seen_ & bit) return false;
      seen_ |= bit;
      return true;
    }
  }
}

}  // namespace platform::ads
