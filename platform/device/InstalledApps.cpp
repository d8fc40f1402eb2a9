// Store package ids to desktop ids, and which ids are safe to look up as a file name.
#include "platform/device/InstalledApps.h"

namespace platform::device {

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

}  // namespace platform::device
