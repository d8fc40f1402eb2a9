// Every forest and city level played from its pointer script through the real level scene: the
// script taps the objective away, draws, aims and lets go, and the level must be won with the
// arrows it gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "engine/input/ScriptedPointer.h"
#include "engine/prefs/Prefs.h"
#include "gameplay/GameManager.h"
#include "gameplay/LevelTargetDisplay.h"
#include "gameplay/TargetKinds.h"
#include "gameplay/UIManager.h"
#include "gameplay/targetValue.h"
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
  const auto lastFrame = loaded.script->lastFrame();
  game.pointer().addSource(std::move(loaded.script));

  game.step();
  ASSERT_TRUE(GameManager::mee) << game.log().dump();
  EXPECT_EQ(GameManager::lvlNumber, c.level);
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, c.arrows);

  const bool done = game.stepUntil(won, static_cast<int>(lastFrame) + 400);
  ASSERT_TRUE(done) << "level " << c.level << " not won; arrows left "
                    << GameManager::mee->Targets.ArrowCount << "\n"
                    << game.log().dump();
  EXPECT_TRUE(game.log().contains("remainingArrows="));
  ASSERT_TRUE(SaveMe::mee);
  EXPECT_EQ(SaveMe::mee->openCount, 0) << "the continue offer came up before the win";
  EXPECT_FALSE(UIManager::obj->Fail && UIManager::obj->Fail->activeSelf());
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 2) << "the planned play earns the gold medal";
}

bool lost() {
  return (UIManager::obj && UIManager::obj->Fail && UIManager::obj->Fail->activeSelf()) ||
         (SaveMe::mee && SaveMe::mee->openCount > 0);
}

// A player who reads the objective for a minute, or taps it away and looks around for eight
// seconds, has lost nothing: the level waits for play to begin and gives time once it has.
TEST_P(Levels, IsNotLostOnItsPagesNorInItsFirstSecondsOfPlay) {
  const LevelCase& c = GetParam();
  ASSERT_TRUE(game.open(c.world == 2 ? "level2" : "level1")) << game.log().dump();
  constexpr int kMinute = 60 * 60, kFirstSeconds = 8 * 60;
  game.step(kMinute);
  EXPECT_FALSE(lost()) << game.log().dump();
  EXPECT_TRUE(GameManager::paused) << "the page is still up";
  ASSERT_TRUE(GameManager::mee);
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, c.arrows);

  // Level 1 opens its help page first, and the board after it.
  for (int taps = 0; taps < 3 && GameManager::paused; ++taps) {
    game.press({640, 300});
    game.step();
    game.release();
    game.stepUntil([] { return !GameManager::paused; }, 60);
  }
  ASSERT_FALSE(GameManager::paused) << "the objective board did not go";
  game.step(kFirstSeconds);
  EXPECT_FALSE(lost()) << game.log().dump();
  EXPECT_FALSE(GameManager::paused);
}

// The pointer script's shots are the planner's fewest for the level, and no play can do with
// fewer: every listed target takes an arrow of its own, and a score needs the best shots there
// are. The budget is those and two more, so the best play keeps two arrows, the gold medal.
int plannedShots(const LevelCase& c) {
  std::ifstream in(scriptFor(c.level, c.world));
  const auto script = nlohmann::json::parse(in);
  return static_cast<int>(std::count_if(script.begin(), script.end(), [](const auto& step) {
    return step.value("action", "") == "release";
  }));
}

// The most a shot at each thing that scores can give, by target object; `again` for the ones
// that stay up after a hit and can be scored on once more.
struct Scoring {
  std::vector<int> once;
  int again = 0;
};

void collectScores(engine::SceneObject& o, std::map<engine::SceneObject*, int>& best) {
  if (o.compareTag("Target") && o.parent())
    if (const auto* value = o.getComponent<targetValue>())
      best[o.parent()] = std::max(best[o.parent()], value->score);
  for (std::size_t i = 0; i < o.childCount(); ++i) collectScores(*o.child(i), best);
}

int fewestForScore(int score, const Scoring& s) {
  std::vector<int> once = s.once;
  std::sort(once.rbegin(), once.rend());
  for (int k = 1; k <= 100; ++k) {
    int top = 0;
    for (int j = 0; j <= k; ++j) {
      const int fromOnce = j <= static_cast<int>(once.size())
                               ? std::accumulate(once.begin(), once.begin() + j, 0)
                               : -1;
      if (fromOnce >= 0) top = std::max(top, fromOnce + (k - j) * s.again);
    }
    if (top >= score) return k;
  }
  return 1000;
}

TEST_P(Levels, GivesItsFewestShotsAndTwoMore) {
  const LevelCase& c = GetParam();
  ASSERT_TRUE(game.open(c.world == 2 ? "level2" : "level1")) << game.log().dump();
  game.step();
  GameManager* gm = GameManager::mee.get();
  ASSERT_TRUE(gm);
  const LevelTarget& goal = gm->Targets;
  std::vector<engine::SceneObject*> listed;
  for (const auto& o : goal.HitObjects) listed.push_back(o.get());

  int fewest = listed.empty() ? 1000 : static_cast<int>(listed.size());
  if (goal.TargetReachScore >= 1) {
    std::map<engine::SceneObject*, int> best;
    collectScores(*gm->object().parent(), best);
    Scoring s;
    for (auto [target, score] : best) {
      const engine::SceneObject* group = target->parent();
      const bool bursts = group && TargetKinds::of(group->tag()).burstsAtContact();
      const bool goes = bursts || std::find(listed.begin(), listed.end(), target) != listed.end();
      if (goes)
        s.once.push_back(score);
      else
        s.again = std::max(s.again, score);
    }
    fewest = std::min(fewest, fewestForScore(goal.TargetReachScore, s));
  }
  EXPECT_EQ(plannedShots(c), fewest) << "the plan is not the fewest shots";
  EXPECT_EQ(goal.ArrowCount, fewest + 2);
  EXPECT_EQ(c.arrows, fewest + 2);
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
    {1, 3}, {2, 5}, {3, 5},  {4, 5},  {5, 5},  {6, 6},   {7, 5},
    {8, 5}, {9, 7}, {10, 6}, {11, 8}, {12, 6}, {13, 10},
};

// The suite prefixes Forest and City keep equal names such as Level1 apart.
INSTANTIATE_TEST_SUITE_P(Forest, Levels, ::testing::ValuesIn(kLevels), [](const auto& info) {
  return "Level" + std::to_string(info.param.level);
});

const LevelCase kCityLevels[] = {
    {1, 4, 2}, {2, 6, 2}, {3, 6, 2}, {4, 5, 2}, {5, 5, 2}, {6, 6, 2}, {7, 7, 2}, {8, 9, 2},
};

INSTANTIATE_TEST_SUITE_P(City, Levels, ::testing::ValuesIn(kCityLevels), [](const auto& info) {
  return "Level" + std::to_string(info.param.level);
});

}  // namespace
