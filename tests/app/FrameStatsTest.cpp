// The `--stats` figures: nearest-rank median and 99th percentile, kept apart per scene.
#include <gtest/gtest.h>

#include "app/FrameStats.h"

TEST(FrameStats, MedianAndP99ByNearestRankPerScene) {
  struct Case {
    std::vector<double> times;
    double median, p99;
  };
  const Case cases[] = {
      {{5.0}, 5.0, 5.0},
      {{4.0, 1.0, 3.0, 2.0}, 2.0, 4.0},  // order of arrival does not matter
      // 99 steady frames and one hitch: the hitch is the 99th percentile's only at 100 frames.
      {[] {
         std::vector<double> t(99, 10.0);
         t.push_back(80.0);
         return t;
       }(),
       10.0, 10.0},
      {[] {
         std::vector<double> t(98, 10.0);
         t.push_back(80.0);
         t.push_back(90.0);
         return t;
       }(),
       10.0, 80.0},
  };
  for (const Case& c : cases) {
    app::FrameStats stats;
    for (double t : c.times) stats.add("level", t);
    const auto rows = stats.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].frames, int(c.times.size()));
    EXPECT_DOUBLE_EQ(rows[0].median, c.median);
    EXPECT_DOUBLE_EQ(rows[0].p99, c.p99);
  }
}

TEST(FrameStats, ScenesVisitedTwiceAreOneRow) {
  app::FrameStats stats;
  for (const char* scene : {"Menu", "Menu", "Level", "Menu", "Level", "Level"})
    stats.add(scene, scene[0] == 'M' ? 2.0 : 20.0);
  const auto rows = stats.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].scene, "Level");
  EXPECT_EQ(rows[0].frames, 3);
  EXPECT_DOUBLE_EQ(rows[0].median, 20.0);
  EXPECT_EQ(rows[1].scene, "Menu");
  EXPECT_EQ(rows[1].frames, 3);
  EXPECT_DOUBLE_EQ(rows[1].median, 2.0);
  EXPECT_NE(stats.report().find("Level"), std::string::npos);
}
