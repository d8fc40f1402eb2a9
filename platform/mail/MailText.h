// The message as it goes on the wire: checked header fields (a line break in one is refused, so
// nothing can be smuggled into the headers), CRLF line ends, and a body that no line limit or
// leading dot can break.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/mail/MailService.h"

namespace platform {

// A bare address the SMTP envelope and the headers can carry safely.
bool isPlainMailAddress(const std::string& address);

// The full message text, or nothing with the reason in error.
std::optional<std::string> buildMailText(const MailMessage& message,
                                         std::chrono::system_clock::time_point now,
                                         std::string& error);

}  // namespace platform
