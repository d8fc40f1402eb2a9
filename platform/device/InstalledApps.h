// Whether another app is installed, desktop style: a store package id stands for the
// freedesktop application id of the same name (or the one settings map it to), and the app is
// installed when `<id>.desktop` sits in one of the XDG application folders.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::device {

struct AppFolders {
  std::vector<std::filesystem::path> dirs;  // searched in order, each an ".../applications"

  // $XDG_DATA_HOME (default ~/.local/share), then each $XDG_DATA_DIRS entry (default
  // /usr/local/share:/usr/share), each with /applications added.
  static AppFolders fromEnvironment();
};

// Letters, digits, '.', '_' and '-', not starting with '.' or '-', at most 255 characters:
// anything else could name a file outside the folders and is never looked up.
bool isAppId(std::string_view id);

class InstalledApps {
 public:
  // `desktopIds` maps store package ids whose desktop id differs (from settings).
  explicit InstalledApps(AppFolders folders, std::map<std::string, std::string> desktopIds = {});

  std::string desktopIdFor(std::string_view packageId) const;
  // False for an unknown, malformed or unreadable id: a failed look-up never claims an app.
  bool isInstalled(std::string_view packageId) const { return lookUp(packageId).installed; }

  // The same, and why the look-up itself failed (a malformed id, a folder that cannot be read);
  // `failure` is empty when the answer is a plain yes or no.
  struct LookUp {
    bool installed = false;
    std::string failure;
  };
  LookUp lookUp(std::string_view packageId) const;

 private:
  AppFolders folders_;
  std::map<std::string, std::string, std::less<>> desktopIds_;
};

}  // namespace platform::device
