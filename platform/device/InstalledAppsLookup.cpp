// The desktop's look-up: the XDG application folders searched for "<id>.desktop". The browser
// build replaces this file (platform/web), since a page cannot see what the device has.
#include <cstdlib>

#include "platform/device/InstalledApps.h"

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

InstalledApps::LookUp InstalledApps::lookUp(std::string_view packageId) const {
  const std::string id = desktopIdFor(packageId);
  if (!isAppId(id)) return {false, "\"" + std::string(packageId) + "\" is not an application id"};
  LookUp result;
  for (const auto& dir : folders_.dirs) {
    std::error_code ec;
    const auto file = dir / (id + ".desktop");
    if (std::filesystem::is_regular_file(file, ec)) return {true, {}};
    // A folder that is missing is a plain no; one that cannot be read leaves the answer open.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory &&
        result.failure.empty())
      result.failure = "cannot look in " + dir.string() + ": " + ec.message();
  }
  return result;
}

}  // namespace platform::device
