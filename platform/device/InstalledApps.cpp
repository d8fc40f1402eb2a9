// XDG application folder search for "<id>.desktop".
#include "platform/device/InstalledApps.h"

#include <cstdlib>

namespace platform::device {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

AppFolders AppFolders::fromEnvironment() {
  AppFolders f;
  std::string home = env("XDG_DATA_HOME");
  if (home.empty() && !env("HOME").empty()) home = env("HOME") + "/.local/share";
  // Relative entries are invalid in the XDG rules and are skipped.
  if (!home.empty() && home.front() == '/')
    f.dirs.emplace_back(std::filesystem::path(home) / "applications");
  std::string dirs = env("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string entry = dirs.substr(start, end - start);
    if (!entry.empty() && entry.front() == '/')
      f.dirs.emplace_back(std::filesystem::path(entry) / "applications");
    start = end + 1;
  }
  return f;
}

bool isAppId(std::string_view id) {
  if (id.empty() || id.size() > 255 || id.front() == '.' || id.front() == '-') return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

InstalledApps::InstalledApps(AppFolders folders, std::map<std::string, std::string> desktopIds)
    : folders_(std::move(folders)), desktopIds_(desktopIds.begin(), desktopIds.end()) {}

std::string InstalledApps::desktopIdFor(std::string_view packageId) const {
  if (auto it = desktopIds_.find(packageId); it != desktopIds_.end()) return it->second;
  return std::string(packageId);
}

bool InstalledApps::isInstalled(std::string_view packageId) const {
  const std::string id = desktopIdFor(packageId);
  if (!isAppId(id)) return false;
  for (const auto& dir : folders_.dirs) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(dir / (id + ".desktop"), ec)) return true;
  }
  return false;
}

}  // namespace platform::device
