// Failures never stop the push service: a refused or broken call is logged and tried again
// after a pause, and a token the server no longer knows leads to a fresh registration.
#include "platform/push/LongPollPush.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "platform/net/JsonAnswer.h"
#include "platform/push/PollAnswer.h"

namespace platform {
namespace {

using nlohmann::json;
// Registers a device with a push server, then pulls its notifications through a repeating poll.
// endInit leads to registerDevice, whose good answer stores the ids, resets the cursor and starts
// poll; polled moves the cursor, sends the next poll and passes the notifications to the base
// class. A 401 leads back to registerDevice, while other failures repeat the failed step after
// retryAfter. Posts run beside this loop and are held in posts_ until they are answered.
constexpr std::size_t kMaxIdLength = 256;
constexpr std::chrono::milliseconds kEmptyPollPause{250};

// What a failure callback gets: the server's own error object, or one made from our reason.
json failureAnswer(const WebRequest& r) {
  std::string ignored;
  // Status 0 means no HTTP answer came, so there is no body to read. A body without an "error"
  // member also falls through to the answer made below.
  if (r.status() != 0) {
    auto answer = parseJsonAnswer(r.body(), ignored);
    if (answer && answer->is_object() && answer->contains("error")) return *answer;
  }
  return {{"error", {{"code", "unreachable"}, {"message", r.error()}}}};
}

}  // namespace

LongPollPush::LongPollPush(PushConfig config, MainQueue& results)
    : config_(std::move(config)),
      web_(serviceLimits(config_.connectTimeout, config_.requestTimeout, config_.maxAnswerBytes),
           &results),
      results_(results),
      retry_(config_.retryAfter, config_.retryCeiling) {
  config_.serverUrl = baseAddress(std::move(config_.serverUrl));
}

LongPollPush::~LongPollPush() = default;

WebCall LongPollPush::callTo(const char* path, const json& body, const std::string& token) const {
  return jsonPost(config_.serverUrl + path, body, config_.caFile, token);
}

void LongPollPush::endInit() {
  // Desktop notifications need no permission dialog: the game shows them itself. Reported
  // from the queue, as a device reports it, so observers added after this call hear it.
  std::weak_ptr<bool> alive = alive_;
  results_.post([this, alive] {
    if (alive.lock()) permissionNow(PushPermission::Authorized);
  });
  if (appId().empty() || config_.serverUrl.empty()) {
    engine::log::warning("push: no push server or app id in the settings; not registering");
    notRegistered();
    return;
  }
  registerDevice(std::chrono::milliseconds(0));
}

void LongPollPush::registerDevice(std::chrono::milliseconds after) {
  polling_.reset();
  WebCall call = callTo("/push/register", {{"app_id", appId()}, {"device_id", config_.deviceId}});
  call.startAfter = after;
  registering_ = web_.send(std::move(call), [this](const WebRequest& r) {
    std::string why;
    std::optional<json> answer;
    if (r.ok()) answer = parseJsonAnswer(r.body(), why);
    auto user = answer ? textMember(*answer, "user_id") : std::nullopt;
    auto token = answer ? textMember(*answer, "token") : std::nullopt;
    if (!user || !token || user->empty() || token->empty() || user->size() > kMaxIdLength ||
        token->size() > kMaxIdLength) {
      engine::log::warning(
          "push: registration failed: " +
          (r.ok() ? "malformed answer" + (why.empty() ? "" : ": " + why) : r.error()));
      notRegistered();
      retry_.refused();
      registerDevice(retry_.pause());
      return;
    }
    subscriptionNow({true, *user, *token});
    cursor_ = 0;
    poll(std::chrono::milliseconds(0));
  });
}

void LongPollPush::poll(std::chrono::milliseconds after) {
  // A headless frame waits for every answer it is owed, so there the server must not hold
  // the poll; the pause between polls counts frames instead.
  const auto waitSeconds =
      results_.headless() ? 0.0 : std::chrono::duration<double>(config_.pollWait).count();
  WebCall call = callTo("/push/poll", {{"after", cursor_}, {"wait", waitSeconds}},
                        permissionSubscriptionState().subscription.pushToken);
  call.totalTimeout = config_.pollWait + config_.requestTimeout;
  call.startAfter = after;
  polling_ = web_.send(std::move(call), [this](const WebRequest& r) { polled(r); });
}

void LongPollPush::polled(const WebRequest& r) {
  if (r.status() == 401) {
    // At once the first time (the server forgot us); a server that refuses every token it
    // hands out is asked less and less often.
    const auto after = retry_.pause();
    retry_.refused();
    engine::log::warning("push: the server no longer knows this device; registering again");
    registerDevice(after);
    return;
  }
  std::string why = r.error();
  std::optional<PollAnswer> answer;
  if (r.ok()) answer = readPollAnswer(r.body(), why);
  if (!answer) {
    engine::log::warning("push: poll failed: " + (r.ok() ? "malformed answer: " + why : why));
    retry_.refused();
    poll(retry_.pause());
    return;
  }
  retry_.reset();
  for (const std::string& skipped : answer->skipped)
    engine::log::warning("push: skipped " + skipped);
  if (answer->epoch != epoch_) {
    // The server's ids started again: remembered ones would hide its new notifications.
    if (!epoch_.empty())
      engine::log::info("push: the server's ids start afresh (epoch \"" + answer->epoch +
                        "\"); notifications seen before are forgotten");
    forgetReceived();
    epoch_ = answer->epoch;
  }
  cursor_ = answer->next;
  // The next poll is on its way before the game reacts. After an empty answer it waits a
  // moment, so a server that answers at once instead of holding the poll is not hammered. A
  // headless poll is never held, so its pause is the hold it stands for, in frames' time: the
  // same polls on a fast or a slow machine, well inside any server's rate limit.
  const auto emptyPause = results_.headless() ? config_.pollWait : kEmptyPollPause;
  poll(answer->notifications.empty() ? emptyPause : std::chrono::milliseconds(0));
  for (auto& n : answer->notifications) received(std::move(n));
}

void LongPollPush::postNotification(json request, AnswerCallback onSuccess,
                                    AnswerCallback onFailure) {
  // Runs the failure callback before postNotification returns, not later through the queue. It
  // refers to onFailure, so it must not be used after the move below.
  auto fail = [&](const std::string& message) {
    if (onFailure) onFailure({{"error", {{"code", "bad_request"}, {"message", message}}}});
  };
  if (!request.is_object()) return fail("a notification request is a JSON object");
  if (config_.serverUrl.empty()) return fail("no push server in the settings");
  if (!request.contains("app_id")) request["app_id"] = appId();
  auto onDone = [this, onSuccess = std::move(onSuccess),
                 onFailure = std::move(onFailure)](const WebRequest& r) {
    // Several posts can be under way at once, so the finished one is found by its address.
    std::erase_if(posts_, [&](const WebRequestPtr& p) { return p.get() == &r; });
    std::string why;
    std::optional<json> answer;
    if (r.ok()) answer = parseJsonAnswer(r.body(), why);
    if (answer && answer->is_object()) {
      if (onSuccess) onSuccess(*answer);
    } else if (onFailure) {
      onFailure(r.ok() ? json{{"error", {{"code", "malformed"}, {"message", why}}}}
                       : failureAnswer(r));
    }
  };
  posts_.push_back(web_.send(callTo("/push/notifications", request), std::move(onDone)));
}

}  // namespace platform
