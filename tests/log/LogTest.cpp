// Capture sinks see every line at every level, nested captures included.
#include <gtest/gtest.h>

#include "engine/log/Log.h"

using namespace engine;

TEST(Log, NestedCapturesSeeLinesWithTheirLevels) {
  log::setConsole(log::Console::Off);
  log::Capture outer;
  log::info("before");
  {
    log::Capture inner;
    log::error("burst");
    EXPECT_TRUE(inner.contains(log::Level::Error, "burst"));
    EXPECT_FALSE(inner.contains("before"));
  }
  log::warning("after");
  // The outer capture holds "before", "burst" and "after" in that order: the inner capture, open
  // during "burst", did not take that line away from it.
  ASSERT_EQ(outer.lines().size(), 3u);
  EXPECT_EQ(outer.lines()[1].level, log::Level::Error);
  // The level is part of the match, so the same text under Info is not found.
  EXPECT_FALSE(outer.contains(log::Level::Info, "burst"));
  EXPECT_EQ(outer.count("after"), 1);
}
