// Network C's adapter: placements kept loaded, and one show result per show.
#include "platform/ads/NetworkC.h"

#include "platform/ads/NetworkCore.h"

namespace platform::ads {

namespace {

// Runs a fixed set of named placements over one NetworkCore, loading each at initialize() and
// again after each show ends. show() finds the placement by id and stores the caller's callback on
// it. Its reports arrive in Placement::deliver(), which works out a single result and passes it to
// finish(). A show that cannot start ends in finish() too, through the core's later().
class NetworkCImpl;

class Placement final : public AdUnit {
 public:
  // The id is copied into the base, which is initialised first, and only then moved into id_;
  // moving it earlier would leave id_ without its text.
  Placement(NetworkCore& core, NetworkCImpl& owner, std::string id, AdFormat format)
      : AdUnit(core, {format, id}), owner_(owner), id_(std::move(id)) {}
  ~Placement() override { core_.cancel(*this); }
  void deliver(const AdReport& r) override;

  const std::string& id() const { return id_; }
  NetworkC::ResultCallback onResult;
  // Set by Ended and cleared by the next accepted show; it decides between Finished and Skipped.
  bool reachedEnd = false;

 private:
  NetworkCImpl& owner_;
  std::string id_;
};

class NetworkCImpl final : public NetworkC {
 public:
  NetworkCImpl(std::shared_ptr<AdSource> source, MainQueue& queue, std::vector<std::string> ids)
      : core_(std::move(source), queue) {
    // At least one placement must exist, because find() answers an empty id with the first one.
    if (ids.empty()) ids.push_back("video");
    // The position decides the format: ids {"a", "b", "c"} give one interstitial, "a", and two
    // rewarded placements.
    for (std::size_t i = 0; i < ids.size(); ++i)
      placements_.push_back(std::make_unique<Placement>(
          core_, *this, ids[i], i == 0 ? AdFormat::Interstitial : AdFormat::Rewarded));
  }

  Listening listen(Events e) override { return events_.add(std::move(e)); }
  bool isInitialized() const override { return core_.initialised(); }
  void initialize(const std::string&) override {
    if (core_.initialised()) return;
    core_.setInitialised();
    for (auto& p : placements_) core_.load(*p);
  }
  bool isReady(const std::string& id) const override {
    const Placement* p = find(id);
    return p && p->slot().ready();
  }
  void show(const std::string& id, ResultCallback onResult) override {
    Placement* p = find(id);
    if (p && core_.show(*p)) {
      // Stored only once the show is accepted, so a refused second request leaves the running
      // show's callback alone. This relies on reports arriving after show() returns, never inside
      // it.
      p->onResult = std::move(onResult);
      p->reachedEnd = false;
      return;
    }
    if (p && core_.initialised()) core_.load(*p);  // a placement whose load failed tries again
    // An empty id is reported under the first placement's name, an unknown one as given. The copy
    // outlives the caller's string, which the queued handler could not rely on.
    const std::string name = p ? p->id() : id;
    core_.later([this, name, onResult = std::move(onResult)] {
      tellAll(events_, &Events::didError, "placement \"" + name + "\" is not ready");
      finish(name, ShowResult::Failed, onResult);
    });
  }

  void finish(const std::string& id, ShowResult result, const ResultCallback& onResult) {
    tellAll(events_, &Events::didFinish, id, result);
    if (onResult) onResult(result);
  }

  ListenerList<Events> events_;
  NetworkCore core_;

 private:
  Placement* find(const std::string& id) const {
    if (id.empty()) return placements_.front().get();
    for (const auto& p : placements_)
      if (p->id() == id) return p.get();
    return nullptr;
  }

  // Declared after core_, so placements are destroyed while the core they cancel through still
  // exists.
  std::vector<std::unique_ptr<Placement>> placements_;
};

void Placement::deliver(const AdReport& r) {
  switch (r.what) {
    case Report::Loaded:
      tellAll(owner_.events_, &NetworkC::Events::ready, id_);
      break;
    case Report::LoadFailed:
      tellAll(owner_.events_, &NetworkC::Events::didError, r.error.message);
      break;
    case Report::Started:
      tellAll(owner_.events_, &NetworkC::Events::didStart, id_);
      break;
    case Report::Ended:
      reachedEnd = true;
      break;
    case Report::ShowFailed:
    case Report::Closed: {
      // Ended then Closed gives Finished, Closed alone gives Skipped, and ShowFailed gives Failed
      // whatever reachedEnd says.
      const ShowResult result = r.what == Report::ShowFailed ? ShowResult::Failed
                                : reachedEnd                 ? ShowResult::Finished
                                                             : ShowResult::Skipped;
      // The callback is taken off the placement before it runs, since game code called from
      // finish() may show this placement again and store a new one.
      const NetworkC::ResultCallback callback = std::move(onResult);
      onResult = {};
      core_.load(*this);  // the next video of this placement
      owner_.finish(id_, result, callback);
      break;
    }
    default:
      break;
  }
}

}  // namespace

std::unique_ptr<NetworkC> makeNetworkC(std::shared_ptr<AdSource> source, MainQueue& queue,
                                       std::vector<std::string> placements) {
  return std::make_unique<NetworkCImpl>(std::move(source), queue, std::move(placements));
}

}  // namespace platform::ads
