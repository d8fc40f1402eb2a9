// Installed apps by desktop file in the XDG application folders, with ids that could escape
// the folders refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/device/InstalledApps.h"
#include "tests/support/TempDir.h"

using platform::device::AppFolders;
using platform::device::InstalledApps;

namespace {

// Builds small folder trees in a temporary directory, points the XDG variables at them and checks
// what isInstalled and lookUp answer for a table of ids. The folders are read from the environment
// once, before any look-up, so the variables can be cleared as soon as the InstalledApps object
// exists. A second test needs no files: it checks the folder list used when the XDG variables are
// unset.
void desktopFile(const std::filesystem::path& dir, const std::string& id) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / (id + ".desktop"))
      << "[Desktop Entry]\nType=Application\nName=" << id << "\n";
}

TEST(InstalledApps, FoundInTheHomeOrAnyDataDirAndNowhereElse) {
  testing_support::TempDir t;
  const auto home = t.path() / "home";
  const auto first = t.path() / "sys1";
  const auto second = t.path() / "sys2";
  desktopFile(home / "applications", "com.maker.bowgame");
  desktopFile(second / "applications", "org.example.Puzzle");
  desktopFile(t.path() / "outside", "com.maker.hidden");
  std::filesystem::create_directories(first / "applications");
  // One level above sys1/applications, so a search of the data dir itself would wrongly find it.
  desktopFile(first, "com.maker.notinapplications");

  setenv("XDG_DATA_HOME", home.c_str(), 1);
  // Puzzle exists only in sys2, listed after the relative entry, so finding it shows that entry
  // does not end the search.
  setenv("XDG_DATA_DIRS", (first.string() + ":relative/ignored:" + second.string()).c_str(), 1);
  // The renamed id has no desktop file of its own and counts as installed through Puzzle's.
  InstalledApps apps(AppFolders::fromEnvironment(), {{"com.maker.renamed", "org.example.Puzzle"}});
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DATA_DIRS");

  const struct {
    const char* id;
    bool installed;
    // Keeps "not installed" apart from "refused": an absent app gives false with an empty failure,
    // a malformed id gives false with a reason.
    bool failed;  // the look-up itself failed, and says why
  } cases[] = {
      {"com.maker.bowgame", true, false},
      {"org.example.Puzzle", true, false},
      {"com.maker.renamed", true, false},
      {"com.maker.absent", false, false},
      {"com.maker.notinapplications", false, false},
      {"../outside/com.maker.hidden", false, true},
      {"", false, true},
      {"com.maker.bowgame/../x", false, true},
      {"-rf", false, true},
      {"com.maker.bowgame.desktop", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(apps.isInstalled(c.id), c.installed);
    EXPECT_EQ(apps.lookUp(c.id).failure.empty(), !c.failed) << apps.lookUp(c.id).failure;
  }
}

TEST(InstalledApps, DefaultFoldersFollowTheXdgRules) {
  setenv("HOME", "/home/player", 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DATA_DIRS");
  const auto f = AppFolders::fromEnvironment();
  // Compared as a whole vector, so the order counts too: the home folder comes before the system
  // ones.
  const std::vector<std::filesystem::path> want = {"/home/player/.local/share/applications",
                                                   "/usr/local/share/applications",
                                                   "/usr/share/applications"};
  EXPECT_EQ(f.dirs, want);
}

}  // namespace
