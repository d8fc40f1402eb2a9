// Reading the push server's long-poll answer: the notifications it hands the device (texts,
// additional data, buttons, ids) and the cursor for the next poll. Any bytes give a result or
// a reason, never an exception.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/push/PushService.h"

namespace platform {

struct PollAnswer {
  std::vector<PushNotification> notifications;
  std::int64_t next = 0;  // the cursor the next poll names
  // The server's id epoch: ids are unique within one; empty from a server that names none.
  std::string epoch;
  std::vector<std::string> skipped;  // why each unreadable notification was left out
};

// The answer in body, or nothing with the reason in why.
std::optional<PollAnswer> readPollAnswer(std::string_view body, std::string& why);

}  // namespace platform
