// The real binary quits from the exit page: code 0, before its frame budget runs out, with the
// progress store as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/prefs/SqlitePrefs.h"
#include "tests/flow/RunGame.h"
#include "tests/support/TempDir.h"

namespace {

TEST(Quit, YesOnTheExitPageEndsTheGameWithCodeZeroAndTheStoreIntact) {
  testing_support::TempDir dir;
  {
    engine::SqlitePrefs store(dir.path());
    store.setInt("lvlsUnlocked", 6);
    store.setInt("TotalCoins", 1250);
  }
  // Back opens the exit page in the menu; its Quit button sits left of the board's centre.
  const auto script = dir.path() / "quit.json";
  std::ofstream(script) << R"([{"frame": 20, "action": "back"},
                               {"frame": 120, "action": "tap", "at": [495, 260]}])";
  const auto [out, status] =
      flow_test::runGame("--headless --scene Menu --frames 3000 --data-dir " + dir.path().string() +
                         " --script " + script.string());
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_NE(out.find("ExitPopUp: quitting"), std::string::npos) << out;
  EXPECT_NE(out.find("the game quit after 12"), std::string::npos) << out;

  engine::SqlitePrefs store(dir.path());
  EXPECT_EQ(store.getInt("lvlsUnlocked", 0), 6);
  EXPECT_EQ(store.getInt("TotalCoins", 0), 1250);
}

// A login the backend refuses leads on to the intro at once, well before the logo's 1.5 s.
TEST(Startup, AFailedLoginLeadsOnWithoutWaitingForTheLogo) {
  testing_support::TempDir dir;
  const auto settings = dir.path() / "settings.json";
  std::ofstream(settings) << R"({"backend": {"url": "https://127.0.0.1:1", "titleId": "T"}})";
  const auto [out, status] =
      flow_test::runGame("--headless --frames 30 --data-dir " + (dir.path() / "data").string() +
                         " --settings " + settings.string());
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_NE(out.find("toast: error backend login failed"), std::string::npos) << out;
  EXPECT_NE(out.find("headless run finished after 30 frames in scene \"intro\""), std::string::npos)
      << out;
}

}  // namespace
