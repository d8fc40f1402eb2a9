// A scriptable stand-in for an ad SDK, for tests: per format, what loads answer (fill, fail
// with a kind, never answer) and what shows do (reward, close early, fail to show), each after
// a chosen number of frames; reports can come from a worker thread, twice, or late, like a
// misbehaving SDK. Call advance() once per game frame.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ads/AdSource.h"

namespace platform::ads {

class FakeAdSource : public AdSource {
 public:
  struct LoadScript {
    bool fills = true;
    AdErrorKind error = AdErrorKind::NoFill;  // when it does not fill
    int afterFrames = 0;
    bool never = false;  // the answer never comes
    bool reportsTwice = false;
  };
  struct ShowScript {
    bool opens = true;         // false: the show fails (ShowFailed)
    bool watchesToEnd = true;  // false: closed early, no Ended, no Rewarded
    int closeAfterFrames = 1;
    bool neverCloses = false;
    bool reportsTwice = false;  // every report of the show is sent twice
  };

  void scriptLoads(AdFormat format, LoadScript script) { loads_[format] = script; }
  void scriptShows(AdFormat format, ShowScript script) { shows_[format] = script; }
  // Reports are sent from a new thread each, instead of the calling (main) thread.
  void reportFromWorker(bool on) { fromWorker_ = on; }

  // One game frame: sends what is due.
  void advance();
  // Sends any report now (bad-input tests: a stray reward, a late load answer).
  void send(AdReport report);

  // What the adapter asked for, in order.
  struct Call {
    enum Kind { Load, Show, Cancel } kind;
    AdKey key;
    std::uint64_t ticket;
  };
  const std::vector<Call>& calls() const { return calls_; }
  int count(Call::Kind kind, AdFormat format) const;
  // The ticket of the last load or show of that format (0: none).
  std::uint64_t lastTicket(AdFormat format) const;

  void connect(Sink sink) override { sink_ = std::move(sink); }
  void load(const AdKey& key, std::uint64_t ticket) override;
  void show(const AdKey& key, std::uint64_t ticket) override;
  void cancel(const AdKey& key, std::uint64_t ticket) override;

 private:
  void later(int frames, AdReport report, bool twice = false);

  Sink sink_;
  std::map<AdFormat, LoadScript> loads_;
  std::map<AdFormat, ShowScript> shows_;
  bool fromWorker_ = false;
  std::vector<Call> calls_;
  struct Pending {
    long dueFrame;
    AdReport report;
  };
  std::vector<Pending> pending_;
  long frame_ = 0;
};

}  // namespace platform::ads
