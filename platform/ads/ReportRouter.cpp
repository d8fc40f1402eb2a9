// Main-thread delivery with a weak hold on the adapter. Reports travel as data on an answer
// channel of the queue, so a recording keeps them and a replay gives them back on their frames.
#include "platform/ads/ReportRouter.h"

namespace platform::ads {

namespace {

using Json = nlohmann::json;

// Enums travel as their integer values, so reordering their enumerators changes what an existing
// recording means.
Json toJson(const AdReport& r) {
  return Json{{"what", int(r.what)},
              {"format", int(r.key.format)},
              {"unit", r.key.unit},
              {"position", int(r.key.position)},
              {"ticket", r.ticket},
              {"error", int(r.error.kind)},
              {"message", r.error.message},
              {"rewardType", r.reward.type},
              {"rewardAmount", r.reward.amount}};
}

// A recorded report read back; anything out of its range leaves the report unsent.
std::optional<AdReport> fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  // Reads as 64 bits before the range check, so an oversized number is refused instead of
  // wrapping: 4294967296 cut to 32 bits would pass as 0.
  auto whole = [&](const char* key, int lo, int hi) -> std::optional<int> {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    const auto n = it->get<std::int64_t>();
    if (n < lo || n > hi) return std::nullopt;
    return static_cast<int>(n);
  };
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  // Each upper bound is a named enumerator; one added with a higher value is refused here until
  // the bound moves.
  const auto what = whole("what", 0, int(Report::Closed));
  const auto format = whole("format", 0, int(AdFormat::Banner));
  const auto position = whole("position", 0, int(BannerPosition::BottomRight));
  const auto error = whole("error", 0, int(AdErrorKind::NotReady));
  const auto unit = text("unit"), message = text("message"), rewardType = text("rewardType");
  auto ticket = j.find("ticket");
  auto amount = j.find("rewardAmount");
  // The amount may be an integer or a fraction, but the ticket must be unsigned, so a negative one
  // drops the whole report.
  if (!what || !format || !position || !error || !unit || !message || !rewardType ||
      ticket == j.end() || !ticket->is_number_unsigned() || amount == j.end() ||
      !amount->is_number())
    return std::nullopt;
  AdReport r;
  r.what = Report(*what);
  r.key = {AdFormat(*format), *unit, BannerPosition(*position)};
  r.ticket = ticket->get<std::uint64_t>();
  r.error = {AdErrorKind(*error), *message};
  r.reward = {*rewardType, amount->get<double>()};
  return r;
}

}  // namespace

ReportRouter::ReportRouter(AdSource& source, MainQueue& queue, Handler handler)
    : handler_(std::make_shared<Handler>(std::move(handler))), queue_(queue) {
  // The router holds the only lasting strong reference; both closures below lock this weak one, so
  // they find nothing once the router is gone.
  std::weak_ptr<Handler> weak = handler_;
  channel_ = queue.openChannel("ads", [weak](const Json& payload) {
    auto h = weak.lock();
    if (!h) return;
    if (auto report = fromJson(payload)) (*h)(*report);
  });
  // Captures no `this`: the source may still call it after the router's end, needing only the
  // queue and its own channel name.
  source.connect([&queue, weak, channel = channel_](AdReport report) {
    // One immutable copy serves both closures, whichever runs.
    auto shared = std::make_shared<const AdReport>(std::move(report));
    queue.postAnswer(
        channel, [shared] { return toJson(*shared); },
        [weak, shared] {
          // The lock also keeps the handler object alive through the call, even if the router is
          // destroyed during it.
          auto h = weak.lock();
          if (!h) return false;
          (*h)(*shared);
          return true;
        });
  });
}

// The source stays connected; later reports fail the weak lock.
ReportRouter::~ReportRouter() {
  queue_.closeChannel(channel_);
}

}  // namespace platform::ads
