// The bot plays each forest and city level from its objective board to its end in the real
// level scene, headless and without a script, and must win it within the arrows it gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "gameplay/GameManager.h"
#include "progression/SaveMe.h"
#include "tests/harness/GameHarness.h"

namespace {

constexpr int kFrameBudget = 7000;  // the slowest level takes about thirteen hundred

struct Level {
  int world;  // 1 forest (scene level1), 2 city (scene level2)
  int number;
  bool byEye = false;  // aims only by what the screen shows
};

std::vector<Level> everyLevel(bool byEye) {
  std::vector<Level> all;
  for (int n = 1; n <= 13; ++n) all.push_back({1, n, byEye});
  for (int n = 1; n <= 8; ++n) all.push_back({2, n, byEye});
  return all;
}

class AutoplayLevel : public ::testing::TestWithParam<Level> {
 protected:
  AutoplayLevel() {
    GameManager::lvlNumber = GetParam().number;
    GameManager::selectedWorld = GetParam().world;
    GameManager::isCameFromStarting = true;  // as if the level map had opened it
  }
  testing_support::GameHarness game;
};

TEST_P(AutoplayLevel, IsWonWithinItsArrows) {
  const Level level = GetParam();
  ASSERT_TRUE(game.open(level.world == 2 ? "level2" : "level1")) << game.log().dump();
  auto bot = std::make_unique<app::Autoplay>(game.world(), level.number, 1, level.byEye);
  const app::Autoplay& playing = *bot;
  game.pointer().addSource(std::move(bot));

  ASSERT_TRUE(game.stepUntil([&] { return playing.finished(); }, kFrameBudget))
      << "the level did not end\n"
      << game.log().dump();
  EXPECT_EQ(playing.levelsPlayed(), 1);
  EXPECT_EQ(playing.levelsWon(), 1) << game.log().dump();
  ASSERT_TRUE(SaveMe::mee);
  EXPECT_EQ(SaveMe::mee->openCount, 0) << "the continue offer came up";
  EXPECT_TRUE(game.log().contains("autoplay: level " + std::to_string(level.number) + " won"));
  // Every shot is told, hit or missed, and the hits of the level are in its line of the log.
  EXPECT_GE(playing.shots(), 1);
  EXPECT_LE(playing.hits(), playing.shots());
  EXPECT_TRUE(game.log().contains(std::to_string(playing.hits()) + " hits of " +
                                  std::to_string(playing.shots()) + " shots"));
}

std::string levelName(const ::testing::TestParamInfo<Level>& info) {
  return std::string(info.param.world == 2 ? "city" : "forest") + std::to_string(info.param.number);
}

INSTANTIATE_TEST_SUITE_P(All, AutoplayLevel, ::testing::ValuesIn(everyLevel(false)), levelName);
// The eye bot: no forecast of the level's own, only the crosshair and the targets as drawn.
INSTANTIATE_TEST_SUITE_P(ByEye, AutoplayLevel, ::testing::ValuesIn(everyLevel(true)), levelName);

}  // namespace
