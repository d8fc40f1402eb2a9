// The bot plays each forest level from its objective board to its end in the real level scene,
// headless and without a script, and must win it within the arrows the level gives.
#include <gtest/gtest.h>

#include <memory>

#include "app/Autoplay.h"
#include "gameplay/GameManager.h"
#include "progression/SaveMe.h"
#include "tests/harness/GameHarness.h"

namespace {

constexpr int kLastForestLevel = 13;
constexpr int kFrameBudget = 7000;  // the slowest level takes about a thousand

class AutoplayLevel : public ::testing::TestWithParam<int> {
 protected:
  AutoplayLevel() {
    GameManager::lvlNumber = GetParam();
    GameManager::isCameFromStarting = true;  // as if the level map had opened it
  }
  testing_support::GameHarness game;
};

TEST_P(AutoplayLevel, IsWonWithinItsArrows) {
  const int level = GetParam();
  ASSERT_TRUE(game.open("level1")) << game.log().dump();
  auto bot = std::make_unique<app::Autoplay>(game.world(), level);
  const app::Autoplay& playing = *bot;
  game.pointer().addSource(std::move(bot));

  ASSERT_TRUE(game.stepUntil([&] { return playing.finished(); }, kFrameBudget))
      << "level " << level << " did not end\n"
      << game.log().dump();
  EXPECT_EQ(playing.levelsPlayed(), 1);
  EXPECT_EQ(playing.levelsWon(), 1) << game.log().dump();
  ASSERT_TRUE(SaveMe::mee);
  EXPECT_EQ(SaveMe::mee->openCount, 0) << "the continue offer came up";
  EXPECT_TRUE(game.log().contains("autoplay: level " + std::to_string(level) + " won"));
}

INSTANTIATE_TEST_SUITE_P(Forest, AutoplayLevel, ::testing::Range(1, kLastForestLevel + 1),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

}  // namespace
