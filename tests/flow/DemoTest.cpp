// The demo that `make play` shows without a display is a player's first run: launch, the menu,
// the archer page, the map, the bow shop, forest level 1 won, and Home back to the menu, all
// through the real pointer on a fresh store.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "engine/prefs/SqlitePrefs.h"
#include "tests/flow/RunGame.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<std::string> openedScenes(const std::string& log) {
  std::vector<std::string> scenes;
  const std::string mark = "opened scene \"";
  for (auto at = log.find(mark); at != std::string::npos; at = log.find(mark, at)) {
    at += mark.size();
    scenes.push_back(log.substr(at, log.find('"', at) - at));
  }
  return scenes;
}

TEST(Demo, PlaysFromLaunchThroughTheMapAndShopToLevelOneWonAndHome) {
  testing_support::TempDir dir;
  const auto [out, status] =
      flow_test::runGame("--headless --demo --frames 1400 --data-dir " + dir.path().string());
  ASSERT_TRUE(WIFEXITED(status)) << out;
  ASSERT_EQ(WEXITSTATUS(status), 0) << out;

  const std::vector<std::string> expected{"startup",        "intro",   "loading", "Menu",
                                          "LevelSelection", "loading", "level1",  "Menu"};
  EXPECT_EQ(openedScenes(out), expected) << out;
  EXPECT_NE(out.find("in scene \"Menu\""), std::string::npos) << out;

  engine::SqlitePrefs store(dir.path());
  EXPECT_EQ(store.getInt("lvlsUnlocked", 0), 2) << "level 1 was not won";
  EXPECT_GT(store.getInt("coins", 0), 0);
}

}  // namespace
