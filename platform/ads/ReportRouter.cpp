// Main-thread delivery with a weak hold on the adapter.
#include "platform/ads/ReportRouter.h"

namespace platform::ads {

ReportRouter::ReportRouter(AdSource& source, MainQueue& queue, Handler handler)
    : handler_(std::make_shared<Handler>(std::move(handler))) {
  std::weak_ptr<Handler> weak = handler_;
  source.connect([&queue, weak](AdReport report) {
    queue.post([weak, report = std::move(report)] {
      if (auto h = weak.lock()) (*h)(report);
    });
  });
}

ReportRouter::~ReportRouter() = default;

}  // namespace platform::ads
