// The desktop's opener for links: xdg-open as a child process, with no shell in between and an
// environment made for it.
#include <spawn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/device/LinkOpener.h"

extern char** environ;

namespace platform::device {

namespace {

// What finds the display and the session, speaks the player's language, and lets the
// desktop pick the browser. Prefixes end in '_'.
constexpr std::array<std::string_view, 22> kPassed = {
    "PATH",
    "HOME",
    "USER",
    "LOGNAME",
    "LANG",
    "LANGUAGE",
    "LC_",
    "TZ",
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XAUTHORITY",
    "XDG_RUNTIME_DIR",
    "XDG_SESSION_TYPE",
    "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_DESKTOP",
    "DESKTOP_SESSION",
    "XDG_DATA_DIRS",
    "XDG_CONFIG_DIRS",
    "XDG_DATA_HOME",
    "XDG_CONFIG_HOME",
    "DBUS_SESSION_BUS_ADDRESS",
    "BROWSER",
};

bool passed(std::string_view entry) {
  const std::size_t eq = entry.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  const std::string_view name = entry.substr(0, eq);
  return std::any_of(kPassed.begin(), kPassed.end(), [&](std::string_view wanted) {
    return wanted.ends_with('_') ? name.starts_with(wanted) : name == wanted;
  });
}

}  // namespace

std::vector<std::string> openerEnvironment(char** from) {
  std::vector<std::string> out;
  for (char** e = from; e && *e; ++e)
    if (passed(*e)) out.emplace_back(*e);
  return out;
}

pid_t launchXdgOpen(const std::string& url, std::string* why) {
  std::string prog = "xdg-open";
  std::string arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  std::vector<std::string> env = openerEnvironment(environ);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, envp.data());
  if (rc != 0) {
    *why = std::string("cannot start xdg-open: ") + std::strerror(rc);
    return -1;
  }
  return pid;
}

}  // namespace platform::device
