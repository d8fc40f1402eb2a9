// The file is checked through the descriptor it is read from, so it cannot be swapped between
// the check and the read, and a symbolic link is not followed.
#include "platform/mail/MailPassword.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/io/BoundedRead.h"

namespace platform {
namespace {

// Finds the SMTP password, first in the environment variable and otherwise in a file. The file is
// opened once, and its type, permission bits and owner are checked on that descriptor before any
// byte is read. Each failure returns nothing and puts its reason in error.
constexpr std::size_t kMaxPasswordBytes = 1024;

}  // namespace

void dropSecretsFromEnvironment() {
  ::unsetenv(kSmtpPasswordVariable);
}

std::optional<std::string> readMailPassword(const std::string& passwordFile, std::string& error) {
  if (const char* value = std::getenv(kSmtpPasswordVariable); value && *value) {
    return std::string(value);
  }
  if (passwordFile.empty()) {
    error = std::string("no mail password: set ") + kSmtpPasswordVariable +
            " or name a password file readable by its owner alone";
    return std::nullopt;
  }
  std::string problem;
  auto file =
      engine::io::openFile(passwordFile, kMaxPasswordBytes, problem, engine::io::Links::Refuse);
  if (!file) {
    error = "the mail password file " + passwordFile + " " + problem;
    return std::nullopt;
  }
  if ((file->mode() & (S_IRWXG | S_IRWXO)) != 0) {
    error = "the mail password file " + passwordFile +
            " may be read by other users: make it readable by its owner alone (chmod 600)";
    return std::nullopt;
  }
  if (file->owner() != ::geteuid()) {
    error = "the mail password file " + passwordFile + " belongs to another user";
    return std::nullopt;
  }
  std::optional<std::string> read = file->readAll(kMaxPasswordBytes, problem);
  if (!read) {
    error = "the mail password file " + passwordFile + " " + problem;
    return std::nullopt;
  }
  std::string& password = *read;
  // An editor's final line end is not part of the password.
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
    password.pop_back();
  }
  if (password.empty()) {
    error = "the mail password file " + passwordFile + " is empty";
    return std::nullopt;
  }
  return read;
}

}  // namespace platform
