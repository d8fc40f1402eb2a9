// What the game asks of its push service: initialise with an app id and two handlers, observe
// permission and subscription, read the ids, post a notification. Handlers and callbacks run on
// the main thread.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class PushLogLevel { None, Fatal, Error, Warn, Info, Debug, Verbose };
// How a notification that arrives while the game is in front is shown.
enum class InFocusDisplay { None, InAppAlert, Notification };
enum class PushPermission { NotDetermined, Denied, Authorized };

struct PushButton {
  std::string id;
  std::string text;
};

struct PushNotification {
  std::string id;
  std::string title;
  std::string body;
  // An object; null when the notification carries no additional data.
  nlohmann::json additionalData;
  std::vector<PushButton> buttons;
  InFocusDisplay displayType = InFocusDisplay::Notification;
};

struct PushOpenedResult {
  PushNotification notification;
  std::string actionId;  // the action button's id; empty when the notification itself was opened
};

struct PushSubscriptionState {
  bool subscribed = false;
  std::string userId;
  std::string pushToken;
};

struct PushPermissionState {
  PushPermission status = PushPermission::NotDetermined;
};

struct PushState {
  PushPermissionState permission;
  PushSubscriptionState subscription;
};

template <class State>
struct PushStateChange {
  State from;
  State to;
};

struct PushIds {
  std::string userId;
  std::optional<std::string> pushToken;  // absent while the device is not registered
};

class PushService {
 public:
  using ReceivedHandler = std::function<void(const PushNotification&)>;
  using OpenedHandler = std::function<void(const PushOpenedResult&)>;
  using PermissionObserver = std::function<void(const PushStateChange<PushPermissionState>&)>;
  using SubscriptionObserver = std::function<void(const PushStateChange<PushSubscriptionState>&)>;
  using IdsCallback = std::function<void(const PushIds&)>;
  using AnswerCallback = std::function<void(const nlohmann::json&)>;

  virtual ~PushService() = default;

  virtual void setLogLevel(PushLogLevel log, PushLogLevel visualAlert) = 0;
  // startInit, the two handlers, then endInit, which registers the device.
  virtual void startInit(std::string appId) = 0;
  virtual void handleNotificationReceived(ReceivedHandler handler) = 0;
  virtual void handleNotificationOpened(OpenedHandler handler) = 0;
  virtual void endInit() = 0;
  virtual void setInFocusDisplaying(InFocusDisplay mode) = 0;
  virtual InFocusDisplay inFocusDisplaying() const = 0;
  virtual void addPermissionObserver(PermissionObserver observer) = 0;
  virtual void addSubscriptionObserver(SubscriptionObserver observer) = 0;
  virtual PushState permissionSubscriptionState() const = 0;
  // Called once the registration is known (at once when it already is).
  virtual void idsAvailable(IdsCallback callback) = 0;
  // request: the JSON object of PROTOCOL.md's "POST /push/notifications" (the app id is added
  // when missing). One of the callbacks gets the service's answer.
  virtual void postNotification(nlohmann::json request, AnswerCallback onSuccess,
                                AnswerCallback onFailure) = 0;
  // The player opened a received notification (on desktop, the game's banner), or one of its
  // action buttons (an empty id: the notification itself). Runs the opened handler; an unknown
  // id or button is logged and ignored.
  virtual void openNotification(const std::string& notificationId, const std::string& actionId) = 0;
};

// UTC in ISO 8601 to the second ("2026-12-24T12:30:00Z"), the form send_after takes.
std::string isoUtc(std::chrono::system_clock::time_point when);

// Names for log lines: "Authorized", "InAppAlert", ...
const char* pushPermissionName(PushPermission permission);
const char* inFocusDisplayName(InFocusDisplay mode);

}  // namespace platform
