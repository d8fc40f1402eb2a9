// Which arrangement a level scene wakes, and what happens for a number it does not hold.
#include "tests/gameplay/LevelFixture.h"

namespace gameplay_test {
namespace {

TEST_F(LevelTest, OnlyTheArrangementOfTheLevelNumberWakes) {
  open(8, "numbering.json");
  EXPECT_FALSE(game.find("/Levels/N7")->activeSelf());
  EXPECT_TRUE(game.find("/Levels/N8")->activeSelf());
  EXPECT_EQ(GameManager::mee.get(), game.component<GameManager>("/Levels/N8/Rules"));
}

class MissingLevel : public LevelTest, public ::testing::WithParamInterface<int> {};

// The player is told and sent back to level selection.
TEST_P(MissingLevel, IsLoggedAndSendsThePlayerBack) {
  open(GetParam(), "numbering.json");
  EXPECT_EQ(GameManager::mee.get(), nullptr);
  game.step(5);
  EXPECT_TRUE(game.log().contains(engine::log::Level::Error,
                                  "level " + std::to_string(GetParam()) + " has no arrangement"))
      << game.log().dump();
  EXPECT_EQ(game.world().sceneName(), "LevelSelection");
}

INSTANTIATE_TEST_SUITE_P(Numbers, MissingLevel, ::testing::Values(0, 6, 9, -3),
                         [](const auto& info) {
                           return "Level" +
                                  std::to_string(info.param < 0 ? 100 - info.param : info.param);
                         });

}  // namespace
}  // namespace gameplay_test
