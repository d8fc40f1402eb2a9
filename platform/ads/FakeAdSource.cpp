// The fake's scripts turned into reports at their frames.
#include "platform/ads/FakeAdSource.h"

#include <algorithm>
#include <thread>

namespace platform::ads {

// Turns scripted outcomes into ad reports for a connected sink. load() and show() record the call,
// then pass reports to later(), which sends them inside the same call when the delay is zero or
// less. Longer delays wait in pending_ until advance() has counted enough frames. Reports sent
// with no sink connected are dropped.
void FakeAdSource::later(int frames, AdReport report, bool twice) {
  if (frames <= 0) {
    if (twice) send(report);
    send(std::move(report));
    return;
  }
  if (twice) pending_.push_back({frame_ + frames, report});
  pending_.push_back({frame_ + frames, std::move(report)});
}

void FakeAdSource::advance() {
  ++frame_;
  // Due reports leave pending_ before the first is sent, because the sink may call load() or
  // show() and add to it. One queued at frame 5 with a delay of 2 goes out when frame_ reaches 7.
  std::vector<AdReport> due;
  std::erase_if(pending_, [&](Pending& p) {
    if (p.dueFrame > frame_) return false;
    due.push_back(std::move(p.report));
    return true;
  });
  for (auto& r : due) send(std::move(r));
}

void FakeAdSource::send(AdReport report) {
  if (!sink_) return;
  if (!fromWorker_) {
    sink_(std::move(report));
    return;
  }
  // Joining at once keeps reports in order, but the sink must not wait for the calling thread.
  std::thread([sink = sink_, report = std::move(report)]() mutable {
    sink(std::move(report));
  }).join();
}

int FakeAdSource::count(Call::Kind kind, AdFormat format) const {
  return int(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
    return c.kind == kind && c.key.format == format;
  }));
}

std::uint64_t FakeAdSource::lastTicket(AdFormat format) const {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (it->key.format == format && it->kind != Call::Cancel) return it->ticket;
  return 0;
}

void FakeAdSource::load(const AdKey& key, std::uint64_t ticket) {
  calls_.push_back({Call::Load, key, ticket});
  const LoadScript s = loads_[key.format];
  if (s.never) return;
  AdReport r{s.fills ? Report::Loaded : Report::LoadFailed, key, ticket, {}, {}};
  if (!s.fills) r.error = {s.error, "scripted failure"};
  later(s.afterFrames, std::move(r), s.reportsTwice);
}

void FakeAdSource::show(const AdKey& key, std::uint64_t ticket) {
  calls_.push_back({Call::Show, key, ticket});
  const ShowScript s = shows_[key.format];
  auto report = [&](Report what, int frames) {
    later(frames, {what, key, ticket, {}, {"coins", 1}}, s.reportsTwice);
  };
  if (!s.opens) {
    later(0, {Report::ShowFailed, key, ticket, {AdErrorKind::Internal, "scripted failure"}, {}},
          s.reportsTwice);
    return;
  }
  report(Report::Opened, 0);
  report(Report::Started, 0);
  // Ended, Rewarded and Closed share a due frame and go out in the order queued.
  if (s.watchesToEnd) {
    report(Report::Ended, s.closeAfterFrames);
    if (key.format == AdFormat::Rewarded) report(Report::Rewarded, s.closeAfterFrames);
  }
  if (!s.neverCloses) report(Report::Closed, s.closeAfterFrames);
}

void FakeAdSource::cancel(const AdKey& key, std::uint64_t ticket) {
  // Pending reports stay queued, so a cancelled ticket can still be answered late.
  calls_.push_back({Call::Cancel, key, ticket});
}

}  // namespace platform::ads
