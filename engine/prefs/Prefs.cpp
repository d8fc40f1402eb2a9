// The current preferences store of the process and the default location of the durable one.
#include "engine/prefs/Prefs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace engine {
namespace {

// The store is built on the first call, so it exists whichever caller comes first. Returning the
// owning pointer by reference lets setPrefs replace what prefs() reads.
std::unique_ptr<PrefsStore>& current() {
  static std::unique_ptr<PrefsStore> store = std::make_unique<MemoryPrefs>();
  return store;
}

std::string homeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, so found must be checked too.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    // pw_dir points into buf; the returned string copies it before buf is destroyed.
    return found->pw_dir;
  }
  return {};
}

}  // namespace

PrefsStore& prefs() {
  return *current();
}

void setPrefs(std::unique_ptr<PrefsStore> store) {
  // Null becomes an empty MemoryPrefs, so prefs() can always dereference. The assignment destroys
  // the previous store.
  current() = store ? std::move(store) : std::make_unique<MemoryPrefs>();
}

std::filesystem::path defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty value is not absolute either, so it falls through to the home directory.
  if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
    return std::filesystem::path(xdg) / "fletch";
  }
  std::string home = homeDir();
  if (home.empty()) return {};
  return std::filesystem::path(home) / ".local" / "share" / "fletch";
}

std::unique_ptr<SqlitePrefs> openDefaultPrefs(std::optional<std::filesystem::path> dataDir) {
  return std::make_unique<SqlitePrefs>(dataDir ? std::move(*dataDir) : defaultDataDir());
}

}  // namespace engine
