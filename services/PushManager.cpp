// The push service's start-up and handlers. Every report of the service reaches these on the
// main thread (the service hands them over through the frame loop's queue).
#include "services/PushManager.h"

#include <algorithm>
#include <chrono>

#include "engine/log/Log.h"
#include "platform/net/JsonAnswer.h"
#include "platform/push/LongPollPush.h"
#include "platform/push/PushBase.h"
#include "platform/settings/Settings.h"
#include "services/AppChecker.h"
#include "services/PushManagerBanner.h"
#include "shell/GetDeviceId.h"

namespace {

using nlohmann::json;

// Status text shows what a server sent: bytes that are not UTF-8 become replacement marks
// instead of an exception.
std::string textOf(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// No push service configured: nothing registers, every post fails, and the game plays on.
class NoPushService : public platform::PushBase {
 public:
  void endInit() override {
    engine::log::info("push: no push service in this build (push.url and push.appId unset)");
    notRegistered();
  }
  // Answers inside the call, with no push token. manualNotification reads the missing token as
  // "not registered" and posts nothing.
  void idsAvailable(IdsCallback callback) override {
    if (callback) callback({permissionSubscriptionState().subscription.userId, std::nullopt});
  }
  // The success callback is left unnamed because it is never called. The failure callback runs
  // before this returns, so callers must have finished their own status changes by then.
  void postNotification(json, AnswerCallback, AnswerCallback onFailure) override {
    if (onFailure)
      onFailure(
          {{"error", {{"code", "no_service"}, {"message", "no push service in this build"}}}});
  }
};

// Built on first use with the fallback service, and setPushService never stores null, so
// pushService() can dereference it without a check.
std::unique_ptr<platform::PushService>& slot() {
  static std::unique_ptr<platform::PushService> service = std::make_unique<NoPushService>();
  return service;
}

const char* trueFalse(bool value) {
  return value ? "True" : "False";
}

// Keeps one text, not a list: each call replaces the previous status, so where several are set in
// a row the last one stays.
void setStatus(std::string text) {
  PushManager::extraMessage = std::move(text);
  engine::log::info("push status: " + PushManager::extraMessage);
}

// Additional-data values are texts; anything else is the sender's mistake and is skipped.
std::optional<std::string> dataText(const json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  // Asking the JSON library for a string from another type throws, so {"qelcoins": 50} is turned
  // away here, while {"qelcoins": "50"} passes.
  if (!it->is_string()) {
    engine::log::warning(std::string("push: additional data \"") + key +
                         "\" is not a text; ignored");
    return std::nullopt;
  }
  return it->get<std::string>();
}

// Received notifications show in front as the service's own banner when the display mode asks
// for system notifications, then reach the game's handler.
void received(const platform::PushNotification& notification) {
  // Shown before the handler runs; with another display mode the handler still gets the
  // notification, just without a banner.
  if (notification.displayType == platform::InFocusDisplay::Notification)
    PushManagerBanner::show(notification);
  PushManager::HandleNotificationReceived(notification);
}

}  // namespace

namespace services {

// The reference is good until the next setPushService, which destroys the service behind it; fetch
// it again for later use instead of keeping it.
platform::PushService& pushService() {
  return *slot();
}

void setPushService(std::unique_ptr<platform::PushService> service) {
  // Null puts the fallback back in place, which is how removePushService works.
  slot() = service ? std::move(service) : std::make_unique<NoPushService>();
}

void installPushService(platform::MainQueue& results) {
  const platform::Settings& s = platform::settings();
  platform::PushConfig config;
  config.serverUrl = s.firstText({"push.url", "backend.url"});
  if (config.serverUrl.empty()) return;
  if (std::string why; !platform::serviceAddressAllowed(config.serverUrl, why)) {
    engine::log::error("push server \"" + platform::urlForLog(config.serverUrl) +
                       "\" is not used: " + why + "; push notifications are off");
    return;
  }
  config.caFile = s.firstText({"push.caFile", "backend.caFile"});
  config.deviceId = shell::deviceId();
  setPushService(std::make_unique<platform::LongPollPush>(std::move(config), results));
}

void removePushService() {
  setPushService(nullptr);
}

}  // namespace services

void PushManager::describe(engine::ClassBuilder& c) {
  c.field("M_ID", &PushManager::M_ID);
  c.method("manualNotification", &PushManager::manualNotification);
}

void PushManager::awake() {
  // An id already set on the component wins; the setting fills in an empty one. start passes the
  // result to startInit.
  if (M_ID.empty()) M_ID = platform::settings().text("push.appId");
}

void PushManager::start() {
  mee = this;
  // The text is static and outlives a component, so a status left by an earlier one is cleared
  // here.
  extraMessage.clear();
  platform::PushService& push = services::pushService();
  push.setLogLevel(platform::PushLogLevel::Verbose, platform::PushLogLevel::None);
  push.startInit(M_ID);
  // Both handlers are set before endInit completes the start-up. They are a free function and a
  // static method, so they hold no pointer to this component and stay callable after it is
  // destroyed. The wrapper is registered here rather than HandleNotificationReceived, or the
  // banner would be lost.
  push.handleNotificationReceived(received);
  push.handleNotificationOpened(HandleNotificationOpened);
  push.endInit();
  push.setInFocusDisplaying(platform::InFocusDisplay::Notification);
  push.addPermissionObserver(Push_permissionObserver);
  push.addSubscriptionObserver(Push_subscriptionObserver);
  // A snapshot of this moment; later changes reach the log through the observers added above.
  const platform::PushState state = push.permissionSubscriptionState();
  engine::log::info(std::string("pushState.subscriptionStatus.subscribed : ") +
                    trueFalse(state.subscription.subscribed));
  engine::log::info("pushState.subscriptionStatus.userId : " + state.subscription.userId);
}

void PushManager::onDestroy() {
  // A newer instance may have taken over mee in its start; an older one going away must not clear
  // it.
  if (mee.get() == this) mee = nullptr;
}

void PushManager::HandleNotificationReceived(const platform::PushNotification& notification) {
  engine::log::info(notification.body);
  engine::log::info(platform::inFocusDisplayName(notification.displayType));
  setStatus("Notification received with text: " + notification.body);
  if (notification.additionalData.is_object()) {
    engine::log::info("[HandleNotificationReceived] message " + notification.body +
                      ", additionalData: " + textOf(notification.additionalData));
  } else {
    engine::log::info("[HandleNotificationReceived] Additional Data == null");
  }
}

// Statuses are set in order and the last stays: with qelcoins "50", qeldownload "pkg_500_Game" and
// a pressed button "ok", the final text is "Pressed ButtonId: ok".
void PushManager::HandleNotificationOpened(const platform::PushOpenedResult& result) {
  const platform::PushNotification& n = result.notification;
  engine::log::info(n.body);
  setStatus("Notification opened with text: " + n.body);
  if (n.additionalData.is_object()) {
    if (auto coins = dataText(n.additionalData, "qelcoins")) setStatus(*coins);
    if (auto offer = dataText(n.additionalData, "qeldownload")) {
      setStatus(*offer);
      if (AppChecker* checker = AppChecker::mee.get())
        checker->crossCheckExternal(*offer);
      else
        engine::log::warning("push: no AppChecker awake for the offer \"" + *offer + "\"");
    }
  }
  if (!result.actionId.empty()) setStatus("Pressed ButtonId: " + result.actionId);
}

void PushManager::Push_permissionObserver(
    const platform::PushStateChange<platform::PushPermissionState>& stateChanges) {
  engine::log::info(std::string("stateChanges.from.status: ") +
                    platform::pushPermissionName(stateChanges.from.status));
  engine::log::info(std::string("stateChanges.to.status: ") +
                    platform::pushPermissionName(stateChanges.to.status));
}

void PushManager::Push_subscriptionObserver(
    const platform::PushStateChange<platform::PushSubscriptionState>& stateChanges) {
  // The push token is the device's key at the service: it never goes to the log.
  const auto describe = [](const platform::PushSubscriptionState& s) {
    return json{{"subscribed", s.subscribed}, {"userId", s.userId}};
  };
  engine::log::info("stateChanges: " + textOf(json{{"from", describe(stateChanges.from)},
                                                   {"to", describe(stateChanges.to)}}));
  engine::log::info("stateChanges.to.userId: " + stateChanges.to.userId);
  engine::log::info(std::string("stateChanges.to.subscribed: ") +
                    trueFalse(stateChanges.to.subscribed));
}

void PushManager::manualNotification() {
  setStatus("Waiting to get a push user id...");
  const double delay =
      std::clamp(platform::settings().number("push.testDelaySeconds", 30.0), 0.0, 3600.0);
  services::pushService().idsAvailable([delay](const platform::PushIds& ids) {
    if (!ids.pushToken) {
      setStatus("ERROR: Device is not registered.");
      return;
    }
    const auto sendAfter = std::chrono::system_clock::now() +
                           std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               std::chrono::duration<double>(delay));
    json request = {{"contents", {{"en", "Test Message"}}},
                    {"recipients", json::array({ids.userId})},
                    {"send_after", platform::isoUtc(sendAfter)}};
    setStatus("Posting test notification now.");
    services::pushService().postNotification(
        std::move(request),
        [](const json& answer) {
          setStatus(
              "Notification posted successful! Delayed by about 30 secounds to give you time to "
              "press the home button to see a notification vs an in-app alert.\n" +
              textOf(answer));
        },
        [](const json& answer) { setStatus("Notification failed to post:\n" + textOf(answer)); });
  });
}
