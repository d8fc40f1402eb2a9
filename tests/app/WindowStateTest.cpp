// The remembered window: what is saved comes back; a missing file is the default; a broken
// one is warned about and left as it is, never overwritten unasked.
#include "app/WindowState.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/log/Log.h"
#include "tests/support/TempDir.h"

TEST(WindowState, SavedStateComesBackAndBrokenFilesAreLeftOut) {
  engine::log::Capture log;
  engine::log::setConsole(engine::log::Console::Off);
  testing_support::TempDir dir;
  const auto file = dir.path() / "fletch" / "window.json";
  EXPECT_EQ(app::loadWindowState(file).width, 0);  // none yet
  app::WindowState s;
  s.width = 1024;
  s.height = 600;
  s.fullscreen = true;
  ASSERT_TRUE(app::saveWindowState(s, file));
  const app::WindowState back = app::loadWindowState(file);
  EXPECT_EQ(back.width, 1024);
  EXPECT_EQ(back.height, 600);
  EXPECT_TRUE(back.fullscreen);

  for (const char* broken : {"{not json", R"({"windowSize": "99999x1"})", "[1,2]"}) {
    std::ofstream(file) << broken;
    const app::WindowState got = app::loadWindowState(file);
    EXPECT_EQ(got.width, 0) << broken;
    EXPECT_FALSE(got.fullscreen) << broken;
  }
  EXPECT_EQ(log.count("window: "), 3);
}
