// Every forest and city level played from its pointer script through the real level scene: the
// script taps the objective away, draws, aims and lets go, and the level must be won with the
// arrows it gives.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/input/ScriptedPointer.h"
#include "engine/prefs/Prefs.h"
#include "gameplay/GameManager.h"
#include "gameplay/LevelTargetDisplay.h"
#include "gameplay/UIManager.h"
#include "progression/LevelComplete.h"
#include "progression/SaveMe.h"
#include "tests/harness/GameHarness.h"

namespace {

// One row of the level tables. The world defaults to the forest, so a row like {1, 3} is forest
// level 1 with 3 arrows, while {1, 5, 2} is city level 1 with 5.
struct LevelCase {
  int level;
  int arrows;     // the budget the level gives
  int world = 1;  // 1: the forest scene level1, 2: the city scene level2
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter of a
// failing case, for example "city level 2 with 7 arrows".
void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << (c.world == 2 ? "city " : "") << "level " << c.level << " with " << c.arrows << " arrows";
}

// Level 3 gives LEVEL_SCRIPTS plus "/level3.json" in the forest and "/city3.json" in the city, so
// both worlds can number from 1 in one folder.
std::string scriptFor(int level, int world = 1) {
  return std::string(LEVEL_SCRIPTS) + (world == 2 ? "/city" : "/level") + std::to_string(level) +
         ".json";
}

class Levels : public ::testing::TestWithParam<LevelCase> {
 protected:
  // The game member is already constructed when this body runs. The choice is written after that
  // and before the test opens a scene, so the scene starts with the level under test.
  Levels() {
    GameManager::lvlNumber = GetParam().level;
    GameManager::selectedWorld = GetParam().world;
  }
  testing_support::GameHarness game;
};

// The pointers are tested first because this is polled as a frame condition, also at moments when
// no UIManager or complete page may exist.
bool won() {
  return UIManager::obj && UIManager::obj->Complete && UIManager::obj->Complete->activeSelf();
}

TEST_P(Levels, IsWonByItsScriptWithinItsArrows) {
  const LevelCase& c = GetParam();
  ASSERT_TRUE(game.open(c.world == 2 ? "level2" : "level1")) << game.log().dump();
  auto loaded = engine::ScriptedPointer::fromFile(scriptFor(c.level, c.world));
  ASSERT_TRUE(loaded.script) << loaded.error;
  // Read before the script is moved into the pointer, since loaded.script can't be asked
  // afterwards.
  const auto lastFrame = loaded.script->lastFrame();
  game.pointer().addSource(std::move(loaded.script));

  // One frame before the budget is checked, while the arrow count is still the full one.
  game.step();
  ASSERT_TRUE(GameManager::mee) << game.log().dump();
  EXPECT_EQ(GameManager::lvlNumber, c.level);
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, c.arrows);

  // The 400 extra frames leave room for the last arrow's flight and the win sequence after the
  // script has ended.
  const bool done = game.stepUntil(won, static_cast<int>(lastFrame) + 400);
  ASSERT_TRUE(done) << "level " << c.level << " not won; arrows left "
                    << GameManager::mee->Targets.ArrowCount << "\n"
                    << game.log().dump();
  EXPECT_TRUE(game.log().contains("remainingArrows="));
  ASSERT_TRUE(SaveMe::mee);
  EXPECT_EQ(SaveMe::mee->openCount, 0) << "the continue offer came up before the win";
  EXPECT_FALSE(UIManager::obj->Fail && UIManager::obj->Fail->activeSelf());
}

// After a win the replay button reloads the level scene: a new level with its full arrow count,
// and the player's reward already stored.
TEST(LevelsReplay, AfterAWinStartsTheLevelAgainWithFreshArrows) {
  const LevelCase c{1, 3};
  testing_support::GameHarness game;
  GameManager::lvlNumber = c.level;
  ASSERT_TRUE(game.open("level1")) << game.log().dump();
  auto loaded = engine::ScriptedPointer::fromFile(scriptFor(c.level));
  ASSERT_TRUE(loaded.script) << loaded.error;
  const auto lastFrame = loaded.script->lastFrame();
  game.pointer().addSource(std::move(loaded.script));
  ASSERT_TRUE(game.stepUntil(won, static_cast<int>(lastFrame) + 400)) << game.log().dump();
  engine::Ref<GameManager> before = GameManager::mee;
  // At least one arrow must be gone here, or the full count after the replay would prove nothing.
  EXPECT_LT(GameManager::mee->Targets.ArrowCount, c.arrows);

  auto* page = game.component<LevelComplete>("/Canvas/CompletePage");
  ASSERT_NE(page, nullptr);
  page->OnReplayClick();
  game.step(3);
  EXPECT_FALSE(before) << "the old level is gone";
  ASSERT_TRUE(GameManager::mee);
  EXPECT_EQ(GameManager::lvlNumber, c.level);
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, c.arrows);
  EXPECT_FALSE(won());
  EXPECT_GT(engine::prefs().getInt("coins"), 0);
}

const LevelCase kLevels[] = {
    {1, 3}, {2, 5}, {3, 5},  {4, 5},  {5, 5},  {6, 6},   {7, 6},
    {8, 6}, {9, 7}, {10, 6}, {11, 8}, {12, 6}, {13, 10},
};

// The suite prefixes Forest and City keep equal names such as Level1 apart.
INSTANTIATE_TEST_SUITE_P(Forest, Levels, ::testing::ValuesIn(kLevels), [](const auto& info) {
  return "Level" + std::to_string(info.param.level);
});

const LevelCase kCityLevels[] = {
    {1, 5, 2}, {2, 7, 2}, {3, 6, 2}, {4, 5, 2}, {5, 5, 2}, {6, 5, 2}, {7, 6, 2}, {8, 8, 2},
};

INSTANTIATE_TEST_SUITE_P(City, Levels, ::testing::ValuesIn(kCityLevels), [](const auto& info) {
  return "Level" + std::to_string(info.param.level);
});

}  // namespace
