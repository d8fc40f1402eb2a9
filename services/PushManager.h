// Push notifications: registers the device with the push service on its first frame, reacts to
// notifications received and opened (the offer check of "qeldownload"), and posts a test
// notification to its own device. The service lives for the run; the handlers are static, so
// notifications reach the game whether or not this component is alive.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "platform/push/PushService.h"

namespace platform {
class MainQueue;
}

class PushManager : public engine::Component {
 public:
  // The last notification text, the last additional-data value acted on, or the test
  // notification's status; only a debug display would show it.
  static inline std::string extraMessage;
  static inline engine::Ref<PushManager> mee;
  std::string M_ID;  // the push service app id (setting push.appId when not set here)

  static void HandleNotificationReceived(const platform::PushNotification& notification);
  static void HandleNotificationOpened(const platform::PushOpenedResult& result);
  static void Push_permissionObserver(
      const platform::PushStateChange<platform::PushPermissionState>& stateChanges);
  static void Push_subscriptionObserver(
      const platform::PushStateChange<platform::PushSubscriptionState>& stateChanges);
  void manualNotification();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;
};

namespace services {

// The run's push service; until one is set, a null service that logs and never registers.
platform::PushService& pushService();
void setPushService(std::unique_ptr<platform::PushService> service);
// The desktop service from the settings (push.url, else backend.url; push.appId, push.caFile),
// when they name a server; results arrive through `results`, which must outlive
// removePushService().
void installPushService(platform::MainQueue& results);
void removePushService();

}  // namespace services
