// The bookkeeping every push service shares: handlers, observers, state, and the notifications
// received lately, so that opening one finds its data and buttons.
#pragma once

#include <deque>
#include <vector>

#include "platform/push/PushService.h"

namespace platform {

class PushBase : public PushService {
 public:
  void setLogLevel(PushLogLevel log, PushLogLevel visualAlert) override;
  void startInit(std::string appId) override;
  void handleNotificationReceived(ReceivedHandler handler) override;
  void handleNotificationOpened(OpenedHandler handler) override;
  void setInFocusDisplaying(InFocusDisplay mode) override { inFocus_ = mode; }
  InFocusDisplay inFocusDisplaying() const override { return inFocus_; }
  void addPermissionObserver(PermissionObserver observer) override;
  void addSubscriptionObserver(SubscriptionObserver observer) override;
  PushState permissionSubscriptionState() const override { return state_; }
  void idsAvailable(IdsCallback callback) override;
  void openNotification(const std::string& notificationId, const std::string& actionId) override;

  const std::string& appId() const { return appId_; }
  PushLogLevel logLevel() const { return logLevel_; }

 protected:
  // Main thread. Known-ids bookkeeping, observer reports and the received handler.
  void permissionNow(PushPermission status);
  void subscriptionNow(PushSubscriptionState state);
  // Registration failed: waiting id callbacks learn there is no token.
  void notRegistered();
  void received(PushNotification notification);
  // The server's ids started again (a new epoch): the ids seen so far mean nothing now.
  void forgetReceived() { recent_.clear(); }
  bool registered() const { return state_.subscription.subscribed; }

 private:
  std::string appId_;
  PushLogLevel logLevel_ = PushLogLevel::Warn;
  PushLogLevel visualLevel_ = PushLogLevel::None;
  InFocusDisplay inFocus_ = InFocusDisplay::InAppAlert;
  ReceivedHandler onReceived_;
  OpenedHandler onOpened_;
  std::vector<PermissionObserver> permissionObservers_;
  std::vector<SubscriptionObserver> subscriptionObservers_;
  std::vector<IdsCallback> waitingForIds_;
  PushState state_;
  std::deque<PushNotification> recent_;  // newest last, bounded
};

}  // namespace platform
