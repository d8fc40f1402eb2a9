// Carries a source's reports, from whatever thread, onto the main thread through the game's
// MainQueue, and into the adapter that owns the router. Reports still on their way when the
// adapter is gone are dropped, never delivered to a dead object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdSource.h"
#include "platform/events/MainQueue.h"

namespace platform::ads {

class ReportRouter {
 public:
  using Handler = std::function<void(const AdReport&)>;
  // The queue must outlive the source (the game host owns it for the whole run).
  ReportRouter(AdSource& source, MainQueue& queue, Handler handler);
  ~ReportRouter();
  ReportRouter(const ReportRouter&) = delete;
  ReportRouter& operator=(const ReportRouter&) = delete;

  // Fresh for every load this adapter starts, never 0.
  std::uint64_t newTicket() { return ++tickets_; }

 private:
  std::shared_ptr<Handler> handler_;
  MainQueue& queue_;
  std::string channel_;
  std::uint64_t tickets_ = 0;
};

}  // namespace platform::ads
