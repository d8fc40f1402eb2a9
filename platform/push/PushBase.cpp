// Only the main thread reaches these, so there are no locks; the recent list is bounded so a
// flood of notifications cannot grow memory.
#include "platform/push/PushBase.h"

#include <algorithm>
#include <ctime>

#include "engine/log/Log.h"

namespace platform {
namespace {

// Holds the state a push service reports and passes changes on to the game's handlers and
// observers. A derived service feeds it through permissionNow, subscriptionNow, notRegistered and
// received. Id requests made before registration wait in a list that either registration outcome
// empties. Arrived notifications stay in a bounded list, which received uses to drop repeats and
// openNotification uses to find the one being opened.
constexpr std::size_t kRecentNotifications = 64;

}  // namespace

std::string isoUtc(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  // The text is 20 characters plus the closing zero for a four-digit year, so it fits with room to
  // spare.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

const char* pushPermissionName(PushPermission permission) {
  // Indexed by the enum's value, so the names must keep the order of PushPermission; a new value
  // needs a name here.
  static constexpr const char* kNames[] = {"NotDetermined", "Denied", "Authorized"};
  return kNames[static_cast<int>(permission)];
}

const char* inFocusDisplayName(InFocusDisplay mode) {
  // Same rule as above, with the order of InFocusDisplay.
  static constexpr const char* kNames[] = {"None", "InAppAlert", "Notification"};
  return kNames[static_cast<int>(mode)];
}

void PushBase::setLogLevel(PushLogLevel log, PushLogLevel visualAlert) {
  logLevel_ = log;
  visualLevel_ = visualAlert;
}

void PushBase::startInit(std::string appId) {
  appId_ = std::move(appId);
}

void PushBase::handleNotificationReceived(ReceivedHandler handler) {
  onReceived_ = std::move(handler);
}

void PushBase::handleNotificationOpened(OpenedHandler handler) {
  onOpened_ = std::move(handler);
}

void PushBase::addPermissionObserver(PermissionObserver observer) {
  if (observer) permissionObservers_.push_back(std::move(observer));
}

void PushBase::addSubscriptionObserver(SubscriptionObserver observer) {
  if (observer) subscriptionObservers_.push_back(std::move(observer));
}

void PushBase::idsAvailable(IdsCallback callback) {
  if (!callback) return;
  // A registered device answers before this call returns; otherwise the callback is kept until the
  // next registration result.
  if (registered()) {
    callback({state_.subscription.userId, state_.subscription.pushToken});
  } else {
    waitingForIds_.push_back(std::move(callback));
  }
}

void PushBase::permissionNow(PushPermission status) {
  const PushStateChange<PushPermissionState> change{state_.permission, {status}};
  // Setting the same status again is not reported. Observers run after the state is stored, so
  // they read the new value from the service too.
  if (change.from.status == status) return;
  state_.permission = change.to;
  for (auto& observer : permissionObservers_) observer(change);
}

void PushBase::subscriptionNow(PushSubscriptionState state) {
  // The old state is copied before it is overwritten. Unlike a permission, an equal subscription
  // is still reported.
  const PushStateChange<PushSubscriptionState> change{state_.subscription, state};
  state_.subscription = std::move(state);
  for (auto& observer : subscriptionObservers_) observer(change);
  if (!registered()) return;
  auto waiting = std::move(waitingForIds_);
  waitingForIds_.clear();
  for (auto& callback : waiting)
    callback({state_.subscription.userId, state_.subscription.pushToken});
}

void PushBase::notRegistered() {
  // The list is moved out first because a callback may call idsAvailable again. That request joins
  // the emptied list and waits for the next result instead of disturbing this loop.
  auto waiting = std::move(waitingForIds_);
  waitingForIds_.clear();
  for (auto& callback : waiting) callback({state_.subscription.userId, std::nullopt});
}

void PushBase::received(PushNotification notification) {
  // A poll answer lost on the way is delivered again: the game sees each notification once.
  const bool seen = std::any_of(recent_.begin(), recent_.end(),
                                [&](const PushNotification& n) { return n.id == notification.id; });
  if (seen) return;
  // The display mode is fixed on arrival; a later setInFocusDisplaying does not change
  // notifications already received.
  notification.displayType = inFocus_;
  recent_.push_back(notification);  // a copy: the handler may receive more while it runs
  // The 65th notification pushes out the oldest, which can then no longer be opened or recognised
  // as a repeat.
  if (recent_.size() > kRecentNotifications) recent_.pop_front();
  if (onReceived_) onReceived_(notification);
}

void PushBase::openNotification(const std::string& notificationId, const std::string& actionId) {
  auto it = std::find_if(recent_.begin(), recent_.end(),
                         [&](const PushNotification& n) { return n.id == notificationId; });
  if (it == recent_.end()) {
    engine::log::warning("push: no received notification \"" + notificationId + "\" to open");
    return;
  }
  const bool knownButton =
      actionId.empty() || std::any_of(it->buttons.begin(), it->buttons.end(),
                                      [&](const PushButton& b) { return b.id == actionId; });
  if (!knownButton) {
    engine::log::warning("push: notification \"" + notificationId + "\" has no button \"" +
                         actionId + "\"");
    return;
  }
  // The result holds its own copy, so it stays valid if the handler causes the list to change.
  if (onOpened_) onOpened_({*it, actionId});
}

}  // namespace platform
