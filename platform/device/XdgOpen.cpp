// The desktop's opener for links: xdg-open as a child process, with no shell in between.
#include <spawn.h>

#include <cstring>

#include "platform/device/LinkOpener.h"

extern char** environ;

namespace platform::device {

pid_t launchXdgOpen(const std::string& url, std::string* why) {
  std::string prog = "xdg-open";
  std::string arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    *why = std::string("cannot start xdg-open: ") + std::strerror(rc);
    return -1;
  }
  return pid;
}

}  // namespace platform::device
