// Mail for tests of the game side: messages are recorded, a failure can be scripted, and the
// result still arrives through the main queue.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/mail/MailService.h"

namespace platform {

class MainQueue;

class FakeMail : public MailService {
 public:
  explicit FakeMail(MainQueue& results) : results_(results) {}

  std::optional<std::string> failWith;  // set: every send fails with this text
  std::vector<MailMessage> sent;        // what the game sent (also the failed ones)

  void send(MailMessage message, Done done = {}) override;

 private:
  MainQueue& results_;
};

}  // namespace platform
