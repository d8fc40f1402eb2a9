// A push service for tests of the game side: registration, arriving notifications and post
// answers are scripted; everything still reaches the game through the main queue.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/push/PushBase.h"

namespace platform {

class MainQueue;

class FakePush : public PushBase {
 public:
  explicit FakePush(MainQueue& results) : results_(results) {}

  // The script.
  bool registers = true;  // false: a device that never gets a token
  std::string userId = "fake-push-user";
  std::string token = "fake-push-token";
  std::optional<nlohmann::json> postFailure;  // set: every post fails with this answer

  // What the game posted.
  std::vector<nlohmann::json> posted;

  // A notification arrives from the service (on the next pump).
  void deliver(PushNotification notification);

  void endInit() override;
  void postNotification(nlohmann::json request, AnswerCallback onSuccess,
                        AnswerCallback onFailure) override;

 private:
  MainQueue& results_;
};

}  // namespace platform
