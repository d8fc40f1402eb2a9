// The file is checked through the descriptor it is read from, so it cannot be swapped between
// the check and the read, and a symbolic link is not followed.
#include "platform/mail/MailPassword.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Finds the SMTP password, first in the environment variable and otherwise in a file. The file is
// opened once, and its type, permission bits and owner are checked on that descriptor before any
// byte is read. Each failure returns nothing and puts its reason in error.
constexpr std::size_t kMaxPasswordBytes = 1024;

// Closes the descriptor on every return path of readMailPassword.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::string> readMailPassword(const std::string& passwordFile, std::string& error) {
  if (const char* value = std::getenv(kSmtpPasswordVariable); value && *value) {
    return std::string(value);
  }
  if (passwordFile.empty()) {
    error = std::string("no mail password: set ") + kSmtpPasswordVariable +
            " or name a password file readable by its owner alone";
    return std::nullopt;
  }
  // O_NONBLOCK keeps the open from hanging on a FIFO with no writer; the regular-file check then
  // refuses it. O_CLOEXEC keeps the descriptor from programs this process starts.
  Fd file{::open(passwordFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) {
    error = "cannot open the mail password file " + passwordFile + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "the mail password file " + passwordFile + " is not a regular file";
    return std::nullopt;
  }
  // Any group or other bit refuses the file: 0640 leaves 040 and fails, while 0600 and 0400 pass.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = "the mail password file " + passwordFile +
            " may be read by other users: make it readable by its owner alone (chmod 600)";
    return std::nullopt;
  }
  if (info.st_uid != ::geteuid()) {
    error = "the mail password file " + passwordFile + " belongs to another user";
    return std::nullopt;
  }
  // One byte more than the limit, so a file that is too long shows up as size 1025 instead of
  // being cut short unnoticed. The limit counts the line end that is stripped later.
  std::string password(kMaxPasswordBytes + 1, '\0');
  ssize_t got = 0;
  std::size_t size = 0;
  while (size < password.size() &&
         (got = ::read(file.fd, password.data() + size, password.size() - size)) > 0) {
    size += static_cast<std::size_t>(got);
  }
  if (got < 0 || size > kMaxPasswordBytes) {
    error = "the mail password file " + passwordFile + " cannot be read or is too long";
    return std::nullopt;
  }
  password.resize(size);
  // An editor's final line end is not part of the password.
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
    password.pop_back();
  }
  if (password.empty()) {
    error = "the mail password file " + passwordFile + " is empty";
    return std::nullopt;
  }
  return password;
}

}  // namespace platform
