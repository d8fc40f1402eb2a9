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
};

std::vector<Level> everyLevel() {
  std::vector<Level> all;
  for (int n = 1; n <= 13; ++n) all.push_back({1, n});
  for (int n = 1; n <= 8; ++n) all.push_back({2, n});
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
  auto bot = std::make_unique<app::Autoplay>(game.world(), level.number);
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
}

INSTANTIATE_TEST_SUITE_P(All, AutoplayLevel, ::testing::ValuesIn(everyLevel()),
                         [](const auto& info) {
                           return std::string(info.param.world == 2 ? "city" : "forest") +
                                  std::to_string(info.param.number);
                         });

}  // namespace
