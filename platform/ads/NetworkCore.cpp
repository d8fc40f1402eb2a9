// Loading, showing and routing of reports to the one ad they are about.
#include "platform/ads/NetworkCore.h"

#include <functional>

namespace platform::ads {

AdUnit::AdUnit(NetworkCore& core, AdKey key) : core_(core), key_(std::move(key)) {
  core_.add(this);
}

AdUnit::~AdUnit() {
  core_.remove(this);
}

NetworkCore::NetworkCore(std::shared_ptr<AdSource> source, MainQueue& queue)
    : source_(std::move(source)),
      queue_(queue),
      router_(*source_, queue, [this](const AdReport& r) { route(r); }) {}

bool NetworkCore::load(AdUnit& unit) {
  const std::uint64_t ticket = router_.newTicket();
  if (!unit.slot().beginLoad(ticket)) return false;
  if (!initialised_ || (unit.needsUnitId() && unit.key().unit.empty())) {
    const AdError error =
        initialised_ ? AdError{AdErrorKind::InvalidRequest, "the ad unit id is empty"}
                     : AdError{AdErrorKind::NotInitialised, "the network is not initialised"};
    inject({Report::LoadFailed, unit.key(), ticket, error, {}});
    return true;
  }
  source_->load(unit.key(), ticket);
  return true;
}

bool NetworkCore::show(AdUnit& unit) {
  const std::uint64_t ticket = unit.slot().beginShow();
  if (ticket == 0) return false;
  source_->show(unit.key(), ticket);
  return true;
}

void NetworkCore::cancel(AdUnit& unit) {
  // A showing ad stays up until the player closes it; only what it owes the game is dropped.
  if (const std::uint64_t ticket = unit.slot().ticket()) source_->cancel(unit.key(), ticket);
  unit.slot().drop();
}

void NetworkCore::inject(AdReport report) {
  later([this, report = std::move(report)] { route(report); });
}

void NetworkCore::later(std::function<void()> task) {
  std::weak_ptr<bool> alive = alive_;
  queue_.post([alive, task = std::move(task)] {
    if (alive.lock()) task();
  });
}

void NetworkCore::route(const AdReport& report) {
  for (AdUnit* unit : units_) {
    if (unit->key().format == report.key.format && unit->slot().accept(report)) {
      unit->deliver(report);  // may add or remove units: the loop ends here
      return;
    }
  }
}

}  // namespace platform::ads
