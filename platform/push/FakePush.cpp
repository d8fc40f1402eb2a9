// Each scripted event is posted to the queue, so the game sees the same order and threading as
// with the real service.
#include "platform/push/FakePush.h"

#include "platform/events/MainQueue.h"

namespace platform {

void FakePush::deliver(PushNotification notification) {
  results_.post([this, notification = std::move(notification)]() mutable {
    received(std::move(notification));
  });
}

void FakePush::endInit() {
  results_.post([this] {
    permissionNow(PushPermission::Authorized);
    if (registers) {
      subscriptionNow({true, userId, token});
    } else {
      notRegistered();
    }
  });
}

void FakePush::postNotification(nlohmann::json request, AnswerCallback onSuccess,
                                AnswerCallback onFailure) {
  if (request.is_object() && !request.contains("app_id")) request["app_id"] = appId();
  posted.push_back(request);
  const std::string id = "fake-n" + std::to_string(posted.size());
  results_.post([this, id, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)] {
    if (postFailure) {
      if (onFailure) onFailure(*postFailure);
    } else if (onSuccess) {
      onSuccess({{"id", id}, {"recipients", 1}});
    }
  });
}

}  // namespace platform
