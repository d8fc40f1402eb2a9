// Where the SMTP password may come from: the environment, or a file only its owner can read.
// Never from code, settings, the preferences store or a log.
#pragma once

#include <optional>
#include <string>

namespace platform {

inline constexpr const char* kSmtpPasswordVariable = "FLETCH_SMTP_PASSWORD";

// The password, or nothing with the reason in error (which never contains the password).
// A set but empty variable counts as unset. A file that group or others may read, write or
// run, or that another user owns, is refused.
// Main thread, at start: the secrets of our environment variables leave the environment, so
// no child process (the link opener and what it starts) inherits them.
void dropSecretsFromEnvironment();

std::optional<std::string> readMailPassword(const std::string& passwordFile, std::string& error);

}  // namespace platform
