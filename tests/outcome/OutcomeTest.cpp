// The outcome of a forest level through the real scene: what the complete page stores and
// shows, the continue offer's texts and arrows, the failed page, and the ways out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"
#include "gameplay/GameManager.h"
#include "gameplay/Header.h"
#include "gameplay/UIManager.h"
#include "progression/CharacterUI.h"
#include "progression/Fail.h"
#include "progression/LevelComplete.h"
#include "progression/Resultmanager.h"
#include "progression/SaveMe.h"
#include "shell/AudioClipManager.h"
#include "shell/PrefKeys.h"
#include "shell/SoundManager.h"
#include "shell/loading.h"
#include "tests/harness/GameHarness.h"

namespace {

// The data directory comes in as a macro set by the build. The scene's base name matters as well:
// the retry test looks for "forest_outcome" in the log.
const std::string kScene = std::string(FLETCH_OUTCOME_TEST_DATA) + "/forest_outcome.json";

class Outcome : public ::testing::Test {
 public:
  // The test framework builds a new fixture for each test, so this static flag is set again before
  // any scene opens.
  Outcome() { GameManager::isCameFromStarting = true; }

  // Opens the forest level at a level number, with the outcome pages wired to UIManager.
  void open(int level) {
    // The level number is static state and must be in place before the scene opens, since the
    // level starts up during the open and the step that follows. The ASSERT checks return from the
    // function on failure, which is why it has to be void.
    GameManager::lvlNumber = level;
    ASSERT_TRUE(game.open(kScene)) << game.log().dump();
    // One step lets the scene's objects start; the singletons checked next are expected to exist
    // only after it.
    game.step();
    ASSERT_TRUE(UIManager::obj && GameManager::mee && SaveMe::mee);
    UIManager::obj->Complete = game.find("/OutcomeCanvas/CompletePage");
    UIManager::obj->Fail = game.find("/OutcomeCanvas/FailPage");
  }

  // The level's last shot won with this score and these arrows left.
  void win(int score, int arrowsLeft) {
    // The score and the arrows go in before the page is shown, because ShowComplete works out the
    // reward, medal and stored scores from them. Calling win without a successful open would go
    // through null singletons.
    GameManager::singleton->_levelscored = score;
    GameManager::mee->Targets.ArrowCount = arrowsLeft;
    UIManager::obj->ShowComplete();
  }

  engine::SceneObject& obj(const std::string& path) {
    engine::SceneObject* o = game.find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  // An object without a Text gives a marker string, so a comparison fails with a readable message
  // instead of dereferencing null.
  std::string text(const std::string& path) {
    auto* t = obj(path).getComponent<engine::ui::Text>();
    return t ? t->text : "<no text>";
  }
  // A path that leads to no object counts as inactive, and so does an object under an inactive
  // parent. A false result therefore doesn't prove that the object exists.
  bool active(const std::string& path) {
    engine::SceneObject* o = game.find(path);
    return o && o->activeInHierarchy();
  }

  // A clip table where only the chosen slots hold a clip, so a playing effect names its sound.
  void onlySounds(std::initializer_list<InGameSounds> ids) {
    // The table lives in the current scene's world, so this has to be called after open and before
    // the action whose sound is tested. It replaces the shared instance, and the slots are pushed
    // in order so that the index equals the InGameSounds value.
    engine::SceneObject* holder = game.world().createObject("OutcomeSoundTable");
    auto* table = holder->addComponent<AudioClipManager>();
    AudioClipManager::_instance = table;
    for (int i = 0; i < 31; ++i) {
      bool on = false;
      // The slot gets a clip when its index matches any of the ids; the others get an empty
      // reference and stay silent.
      for (InGameSounds id : ids) on = on || static_cast<int>(id) == i;
      table->Sounds.push_back(
          on ? engine::AudioClipRef(std::make_shared<engine::AudioClip>(
                   "s" + std::to_string(i), 24000, 1, std::vector<std::int16_t>(2400, 900)))
             : engine::AudioClipRef());
    }
  }
  int effectsPlaying() {
    // Without a sound pool the count is zero, and empty entries in the pool are skipped.
    int n = 0;
    if (SoundManager* pool = SoundManager::_instance.get())
      for (const auto& m : pool->AudioSources) n += m && m->isPlayingClip ? 1 : 0;
    return n;
  }

  // Reads whichever store is installed at the moment of the call. With the default of 0 a missing
  // key looks the same as a stored zero, so tests that must tell them apart ask hasKey or pass
  // another default.
  static int stored(std::string_view key, int absent = 0) {
    return engine::prefs().getInt(key, absent);
  }

  // One harness serves the whole test. Tests with a table of cases open the scene again on it for
  // each case, so static game state carries over unless the case sets it.
  testing_support::GameHarness game;
};

constexpr const char* kPage = "/OutcomeCanvas/CompletePage";
constexpr const char* kOffer = "/OutcomeCanvas/ContinueOffer";
constexpr const char* kFail = "/OutcomeCanvas/FailPage";

// ---- complete page: the reward table and the stored outcome ----

struct RewardCase {
  int level, arrows, coins;
};

// Each row of the table runs as its own test with a new fixture, so no wallet reset is needed
// between rows.
class OutcomeReward : public Outcome, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(OutcomeReward, IsPaidIntoTheWalletAndShown) {
  open(GetParam().level);
  // A wallet that isn't empty tells adding from overwriting: level 1 with 2 arrows pays 300 and
  // must leave 1300.
  engine::prefs().setInt(PrefKeys::kCoins, 1000);
  win(120, GetParam().arrows);
  EXPECT_EQ(text(std::string(kPage) + "/Board/Coins/Value"), std::to_string(GetParam().coins));
  EXPECT_EQ(stored(PrefKeys::kCoins), 1000 + GetParam().coins);
}

// The rows fit 200 + 50 per arrow + 200 per five full levels, with whole-number division. Level 12
// with 3 arrows gives 200 + 150 + 2 * 200 = 750. Levels 9 and 10 sit on either side of a step: 400
// and 600 without arrows.
INSTANTIATE_TEST_SUITE_P(Table, OutcomeReward,
                         ::testing::Values(RewardCase{1, 2, 300}, RewardCase{5, 0, 400},
                                           RewardCase{12, 3, 750}, RewardCase{13, 1, 650},
                                           RewardCase{9, 0, 400}, RewardCase{10, 0, 600}),
                         [](const auto& info) {
                           // The framework accepts only letters, digits and underscores here, and
                           // each name must be unique, so two rows with the same level and arrows
                           // would clash.
                           return "Level" + std::to_string(info.param.level) + "Arrows" +
                                  std::to_string(info.param.arrows);
                         });

TEST_F(Outcome, ScoresAreStoredAndShownOnOpening) {
  struct Case {
    int storedBest, score, shownBest, storedAfter;
  };
  // The three cases are no best yet, a score equal to the best, and a score below it. In the last
  // one the page shows 150 as the score but keeps 400 as the best.
  for (const Case c :
       {Case{0, 150, 150, 150}, Case{150, 150, 150, 150}, Case{400, 150, 400, 400}}) {
    SCOPED_TRACE(c.storedBest);
    // Drops the store of the previous case, so its best score and total can't leak into this one.
    // It has to come before open, which loads the total.
    engine::setPrefs(nullptr);
    engine::prefs().setInt(PrefKeys::kTotalScore, 500);
    // Zero in the table means the key is left out altogether, as on a new install.
    if (c.storedBest) engine::prefs().setInt("ZentravaBestScore1", c.storedBest);
    open(3);
    EXPECT_EQ(GameManager::totalscore, 500);  // loaded at level start
    win(c.score, 1);
    EXPECT_EQ(text(std::string(kPage) + "/Board/Score/Value"), std::to_string(c.score));
    EXPECT_EQ(text(std::string(kPage) + "/Board/Best/Value"), std::to_string(c.shownBest));
    EXPECT_EQ(stored("ZentravaBestScore1"), c.storedAfter);
    EXPECT_EQ(stored(PrefKeys::kTotalScore), 500 + c.score);
    EXPECT_EQ(text(std::string(kPage) + "/Board/Total/Value"), std::to_string(500 + c.score));
  }
}

TEST_F(Outcome, TheUnlockCounterGrowsOnlyFromTheNewestLevelOfItsWorld) {
  struct Case {
    int world, level, forestBefore, cityBefore, forestAfter, cityAfter;
  };
  // The counter moves to level + 1 only when the level won equals it: winning 4 at 4 gives 5,
  // while winning 2 at 5 changes nothing. A missing counter acts as 1, so winning level 1 gives 2.
  // World 2 moves only the city counter, and world 3 moves neither.
  for (const Case c : {Case{1, 4, 4, 1, 5, 1}, Case{1, 2, 5, 1, 5, 1}, Case{1, 1, 0, 0, 2, 1},
                       Case{2, 3, 2, 3, 2, 4}, Case{2, 1, 1, 2, 1, 2}, Case{3, 1, 1, 1, 1, 1}}) {
    SCOPED_TRACE(std::to_string(c.world) + "/" + std::to_string(c.level));
    engine::setPrefs(nullptr);
    if (c.forestBefore) engine::prefs().setInt(PrefKeys::kLvlsUnlocked, c.forestBefore);
    if (c.cityBefore) engine::prefs().setInt(PrefKeys::kCitylvlsUnlocked, c.cityBefore);
    open(c.level);
    // The world has to be set before win, since that is when the counter to raise is chosen.
    GameManager::selectedWorld = c.world;
    win(50, 0);
    // The default of 1 stands in for a counter that was never written, which is how the third case
    // can expect 1 for the city.
    EXPECT_EQ(stored(PrefKeys::kLvlsUnlocked, 1), c.forestAfter);
    EXPECT_EQ(stored(PrefKeys::kCitylvlsUnlocked, 1), c.cityAfter);
  }
}

// Each level keeps its best medal and score in keys of its own world, the better of what was
// stored and what was just won, while the shared best-score key keeps its old meaning.
TEST_F(Outcome, EachLevelKeepsItsBestMedalAndScoreInItsWorld) {
  // A storedMedal of 0 and a storedBest of -1 mean that the key is absent. The best needs -1
  // because 0 is a score that can really be stored.
  struct Case {
    int world, level, storedMedal, storedBest, score, arrowsLeft, medalAfter, bestAfter;
    const char *medalKey, *bestKey;
  };
  // Medal values rank upwards, with 3 as gold: 2 arrows left give 3, 1 gives 2, and 0 or 5 give 1.
  // Medal and score are kept separately, so in the last row the medal rises from 2 to 3 while the
  // best stays at 90 against a score of 80.
  const Case cases[] = {
      {1, 4, 0, -1, 230, 2, 3, 230, "ForestMedal4", "ForestBest4"},   // first win: gold
      {1, 4, 3, 230, 120, 0, 3, 230, "ForestMedal4", "ForestBest4"},  // a worse replay
      {1, 4, 1, 300, 310, 1, 2, 310, "ForestMedal4", "ForestBest4"},  // better on both
      {1, 11, 0, -1, 0, 5, 1, 0, "ForestMedal11", "ForestBest11"},    // a nil score is a best
      {2, 3, 2, 90, 80, 2, 3, 90, "CityMedal3", "CityBest3"},         // gold, lower score
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.medalKey + std::string(" ") + std::to_string(c.score));
    engine::setPrefs(nullptr);
    if (c.storedMedal) engine::prefs().setInt(c.medalKey, c.storedMedal);
    if (c.storedBest >= 0) engine::prefs().setInt(c.bestKey, c.storedBest);
    open(c.level);
    GameManager::selectedWorld = c.world;
    win(c.score, c.arrowsLeft);
    EXPECT_EQ(stored(c.medalKey), c.medalAfter);
    // Needed for the row with a score of 0, where the value check alone would also pass if nothing
    // had been written.
    EXPECT_TRUE(engine::prefs().hasKey(c.bestKey));
    EXPECT_EQ(stored(c.bestKey), c.bestAfter);
    // The same level number exists in both worlds, so a medal filed under the wrong world would
    // turn up under this key.
    const char* other = c.world == 1 ? "CityMedal" : "ForestMedal";
    EXPECT_FALSE(engine::prefs().hasKey(other + std::to_string(c.level)));
  }
}

// ---- complete page: medal, sound, archer ----

struct MedalCase {
  int arrows;
  const char* medal;
  InGameSounds sound;
};

class OutcomeMedal : public Outcome, public ::testing::WithParamInterface<MedalCase> {};

TEST_P(OutcomeMedal, ShowsOneSecondAfterOpeningWithItsSound) {
  open(2);
  // Only the expected medal's slot holds a clip. The win sound stays silent, and a wrong medal
  // would leave the count at zero.
  onlySounds({GetParam().sound});
  win(100, GetParam().arrows);
  EXPECT_EQ(effectsPlaying(), 0);
  // After 59 steps the medal must still be hidden, and 61 are enough to show it, which brackets
  // one second at 60 steps a second.
  game.step(59);
  EXPECT_FALSE(active(std::string(kPage) + "/Board/" + GetParam().medal));
  game.step(2);
  EXPECT_EQ(effectsPlaying(), 1);
  for (const char* m : {"Medal1", "Medal2", "Medal3"})
    EXPECT_EQ(active(std::string(kPage) + "/Board/" + m), std::string(m) == GetParam().medal) << m;
  EXPECT_TRUE(active(std::string(kPage) + "/Board/Effect"));
  // The medal appears with a scale animation; these steps give it time to settle at full size.
  game.step(30);
  EXPECT_NEAR(obj(std::string(kPage) + "/Board/" + GetParam().medal).transform().localScale().x,
              1.0f, 0.01f);
}

// The object numbers run against the stored ranks: Medal1 is the one stored as 3. Five arrows earn
// the same medal as none, so the medal doesn't simply improve with the arrows left.
INSTANTIATE_TEST_SUITE_P(ArrowsLeft, OutcomeMedal,
                         ::testing::Values(MedalCase{2, "Medal1", InGameSounds::Star1},
                                           MedalCase{1, "Medal2", InGameSounds::Star2},
                                           MedalCase{0, "Medal3", InGameSounds::Star3},
                                           MedalCase{5, "Medal3", InGameSounds::Star3}),
                         [](const auto& info) {
                           return "Arrows" + std::to_string(info.param.arrows);
                         });

TEST_F(Outcome, OpeningPlaysTheWinSoundAndTheGirlWins) {
  open(2);
  onlySounds({InGameSounds::Win});
  win(100, 2);
  EXPECT_EQ(effectsPlaying(), 1);
  EXPECT_TRUE(GameManager::paused);
  EXPECT_EQ(CharacterUI::pagetype, "complete");
  EXPECT_FALSE(active(std::string(kPage) + "/Girl"));
  // The figure comes in after a delay, so it is hidden at opening and visible by step 43. The two
  // steps further on let its animator enter the state.
  game.step(43);
  EXPECT_TRUE(active(std::string(kPage) + "/Girl"));
  EXPECT_FALSE(active(std::string(kPage) + "/Boy"));
  game.step(2);
  auto* anim = obj(std::string(kPage) + "/Girl").getComponent<engine::Animator>();
  EXPECT_EQ(anim->currentState(), "Win");
  EXPECT_TRUE(game.log().contains(engine::log::Level::Info, "interstitial skipped"));
}

TEST_F(Outcome, TheBoardDropsInAndTheButtonsRiseAfterIt) {
  open(2);
  // The resting places are read before win, because opening the page moves both objects away from
  // them.
  const float boardY = obj(std::string(kPage) + "/Board").transform().localPosition().y;
  const float nextY = obj(std::string(kPage) + "/Next").transform().localPosition().y;
  win(100, 2);
  game.step(1);
  EXPECT_GT(obj(std::string(kPage) + "/Board").transform().localPosition().y, boardY + 500);
  // The buttons start from local y -1200, far below their place.
  EXPECT_LT(obj(std::string(kPage) + "/Next").transform().localPosition().y, nextY - 900);
  game.step(90);
  EXPECT_NEAR(obj(std::string(kPage) + "/Board").transform().localPosition().y, boardY, 0.5f);
  EXPECT_NEAR(obj(std::string(kPage) + "/Next").transform().localPosition().y, nextY, 0.5f);
}

TEST_F(Outcome, NextGoesThroughLoadingToTheMapOrPastTheLastLevelToTheMenu) {
  struct Case {
    int world, level;
    const char* after;
  };
  for (const Case c : {Case{1, 12, "LevelSelection"}, Case{1, 13, "Menu"},
                       Case{2, 7, "LevelSelection"}, Case{2, 8, "Menu"}}) {
    // The previous case ended in the loading scene, so the level has to be opened anew each time.
    open(c.level);
    GameManager::selectedWorld = c.world;
    win(10, 0);
    // The click raises the level number even past the end: level 13 of world 1 leaves 14 and leads
    // to the menu, as level 8 does in world 2. The scene to follow is handed over in
    // loading::sceneName.
    game.component<LevelComplete>(kPage)->OnNextClick();
    game.step();
    EXPECT_EQ(game.world().sceneName(), "loading");
    EXPECT_EQ(GameManager::lvlNumber, c.level + 1);
    EXPECT_EQ(loading::sceneName, c.after);
  }
}

// The outcome must be on disk before any button: a kill right after the page opens loses nothing.
TEST_F(Outcome, AKilledGameKeepsTheOutcomeOfTheLevelItWon) {
  // The process id keeps simultaneous runs apart. The path is built before the fork, so parent and
  // child agree on it.
  const auto dir =
      std::filesystem::temp_directory_path() / ("fletch-outcome-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The child plays the level in its own copy of the process. SIGKILL can't be caught, so no
  // destructor or late flush runs, and the parent finds only what had already been written.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    engine::setPrefs(std::make_unique<engine::SqlitePrefs>(dir));
    engine::prefs().setInt(PrefKeys::kLvlsUnlocked, 4);
    open(4);
    win(230, 2);
    ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Being ended by this very signal shows that the child got as far as its own kill; a crash would
  // report a different one.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  engine::SqlitePrefs next(dir);
  // Level 4 with 2 arrows: 100 for the arrows, nothing for full fives as 4 / 5 is 0, and the base
  // of 200, so 300 in a wallet that began empty.
  EXPECT_EQ(next.getInt(PrefKeys::kCoins, 0), 2 * 50 + 0 * 200 + 200);
  EXPECT_EQ(next.getInt("ZentravaBestScore1", 0), 230);
  EXPECT_EQ(next.getInt(PrefKeys::kTotalScore, 0), 230);
  EXPECT_EQ(next.getInt(PrefKeys::kLvlsUnlocked, 1), 5);
  std::filesystem::remove_all(dir);
}

// A career long enough to reach the 32-bit limits keeps them instead of wrapping negative.
TEST_F(Outcome, ScoreAndRewardStopAtThe32BitLimit) {
  // The total has room for only 47 more, so adding 150 has to stop at the limit.
  engine::prefs().setInt(PrefKeys::kTotalScore, 2147483600);
  engine::prefs().setInt(PrefKeys::kCoins, 2147483000);
  open(3);
  // Here the arrow part of the reward overflows before the wallet is even added, so the reward
  // shown and the new wallet must each be held at the limit.
  win(150, 2147483647);  // a level written with a huge arrow count
  EXPECT_EQ(stored(PrefKeys::kTotalScore), 2147483647);
  EXPECT_EQ(GameManager::totalscore, 2147483647);
  EXPECT_EQ(text(std::string(kPage) + "/Board/Total/Value"), "2147483647");
  EXPECT_EQ(text(std::string(kPage) + "/Board/Coins/Value"), "2147483647");
  EXPECT_EQ(stored(PrefKeys::kCoins), 2147483647);
}

// Records which sets reach the store inside a batch, and how many batches there were.
class BatchRecorder final : public engine::CachedPrefs {
 public:
  int batches = 0;
  std::vector<std::string> inBatch, outside;

 protected:
  // The base class calls these hooks around a group of writes; the flag set here decides which
  // list persist files a key under, in the order of arrival.
  void beginBatch() override {
    ++batches;
    open_ = true;
  }
  void endBatch() override { open_ = false; }
  void persist(std::string_view key, const engine::PrefValue&) override {
    (open_ ? inBatch : outside).emplace_back(key);
  }

 private:
  bool open_ = false;
};

TEST_F(Outcome, TheWholeOutcomeIsStoredInOneBatch) {
  auto recorder = std::make_unique<BatchRecorder>();
  // The store takes ownership on the next line, so this plain pointer is valid only while the
  // recorder stays installed.
  BatchRecorder* seen = recorder.get();
  engine::setPrefs(std::move(recorder));
  engine::prefs().setInt(PrefKeys::kLvlsUnlocked, 4);
  open(4);
  // Forgets the writes made by the setup and by opening the level, so what is left comes from the
  // win alone.
  seen->outside.clear();
  win(230, 2);
  EXPECT_EQ(seen->batches, 1);
  // The level's own medal and best go in the same batch as the keys every install already has.
  EXPECT_EQ(seen->inBatch,
            (std::vector<std::string>{"ZentravaBestScore1", "totalScore", "coins", "lvlsUnlocked",
                                      "ForestMedal4", "ForestBest4"}));
  // The message is built only when the check fails, and then the list has a first element to name.
  EXPECT_TRUE(seen->outside.empty()) << seen->outside.front();
}

// ---- continue offer ----

// The last arrow misses: the level runs out and asks for the offer.
void runOutOfArrows(GameManager& level) {
  // With one arrow left, the decrement brings the count to zero and takes the path that opens the
  // offer. It can be called again later in a test to run out a second time.
  level.Targets.ArrowCount = 1;
  level.DecremetArrow(nullptr);
}

TEST_F(Outcome, RunningOutOnAFreshInstallOffersTheVideo) {
  open(2);
  EXPECT_FALSE(active(kOffer));
  runOutOfArrows(*GameManager::mee);
  EXPECT_TRUE(active(kOffer));
  EXPECT_EQ(text(std::string(kOffer) + "/Board/Desc"), "watch video to get");
  EXPECT_EQ(text(std::string(kOffer) + "/Board/Arrows/Value"), "3");
  EXPECT_TRUE(active(std::string(kOffer) + "/Board/Watch"));
  // The three arrows on offer are only shown: nothing may be written to the store, not even a
  // zero.
  EXPECT_FALSE(stored(PrefKeys::kArrowsCount) != 0 ||
               engine::prefs().hasKey(PrefKeys::kArrowsCount));
  // The watch button has no ad manager yet: it says so and pays nothing.
  SaveMe::mee->wathcClick();
  EXPECT_TRUE(game.log().contains(engine::log::Level::Info, "rewarded video skipped"));
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 0);
  EXPECT_TRUE(active(kOffer));
}

TEST_F(Outcome, StoredArrowsAreOfferedWhenThereAreAtLeastThree) {
  struct Case {
    int stored;
    const char *desc, *count;
    bool watch;
  };
  // Below three stored arrows the offer is a video for 3, whatever the store holds. From three up
  // it shows the stored count itself and hides the watch button.
  for (const Case c : {Case{2, "watch video to get", "3", true},
                       Case{3, "Use arrows to complete level", "3", false},
                       Case{5, "Use arrows to complete level", "5", false},
                       Case{12, "Use arrows to complete level", "12", false}}) {
    SCOPED_TRACE(c.stored);
    engine::setPrefs(nullptr);
    engine::prefs().setInt(PrefKeys::kArrowsCount, c.stored);
    open(2);
    runOutOfArrows(*GameManager::mee);
    EXPECT_EQ(text(std::string(kOffer) + "/Board/Desc"), c.desc);
    EXPECT_EQ(text(std::string(kOffer) + "/Board/Arrows/Value"), c.count);
    EXPECT_EQ(active(std::string(kOffer) + "/Board/Watch"), c.watch);
  }
}

TEST_F(Outcome, TheOfferFadesInAndDropsItsPanel) {
  open(2);
  runOutOfArrows(*GameManager::mee);
  // The image belongs to the offer object itself, so its fade is checked apart from the drop of
  // the board beneath it.
  auto* backdrop = obj(kOffer).getComponent<engine::ui::Image>();
  game.step(1);
  EXPECT_GT(obj(std::string(kOffer) + "/Board").transform().localPosition().y, 500);
  game.step(40);
  EXPECT_NEAR(backdrop->color.a, 0.8f, 0.001f);
  EXPECT_NEAR(obj(std::string(kOffer) + "/Board").transform().localPosition().y, 0.0f, 0.01f);
  // The watch button reaches full size later than the board lands, hence the further wait.
  game.step(60);
  EXPECT_NEAR(obj(std::string(kOffer) + "/Board/Watch").transform().localScale().x, 1.0f, 0.01f);
}

TEST_F(Outcome, UsingStoredArrowsAddsThemAndHandsBackTheLevel) {
  engine::prefs().setInt(PrefKeys::kArrowsCount, 12);
  open(2);
  GameManager::paused = true;  // a time-up blocked aiming before the offer opened
  runOutOfArrows(*GameManager::mee);
  // Five of the twelve stored arrows move to the level, leaving 7, and the header must show the
  // new count at once. The second round takes three more and leaves 4.
  SaveMe::mee->use5Click();
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 5);
  EXPECT_EQ(Header::obj->arrowcount->text, "5");
  EXPECT_EQ(stored(PrefKeys::kArrowsCount), 7);
  EXPECT_FALSE(active(kOffer));
  EXPECT_FALSE(GameManager::paused);
  runOutOfArrows(*GameManager::mee);
  SaveMe::mee->use3Click();
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 3);
  EXPECT_EQ(stored(PrefKeys::kArrowsCount), 4);
}

TEST_F(Outcome, UsingArrowsThatAreNotStoredGivesNothing) {
  engine::prefs().setInt(PrefKeys::kArrowsCount, 4);
  open(2);
  runOutOfArrows(*GameManager::mee);
  // Four stored arrows don't cover five, and no part of them is given: level, store and offer all
  // stay as they were.
  SaveMe::mee->use5Click();
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 0);
  EXPECT_EQ(stored(PrefKeys::kArrowsCount), 4);
  EXPECT_TRUE(active(kOffer));
}

TEST_F(Outcome, AWatchedVideoGivesThreeArrowsAndLeavesTheStoreAlone) {
  engine::prefs().setInt(PrefKeys::kArrowsCount, 1);
  open(2);
  ASSERT_TRUE(Resultmanager::mee);
  runOutOfArrows(*GameManager::mee);
  // A reward of another kind must not touch the offer, so this call comes first, while there is
  // still an offer to close.
  Resultmanager::mee->VideoReward(RewardAdCall::Coins_reward);
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 0);
  EXPECT_TRUE(active(kOffer));
  // Time is stopped to show that granting the arrows sets it running again; at the normal scale
  // the last check would prove nothing.
  game.world().setTimeScale(0.0f);
  Resultmanager::mee->VideoReward(RewardAdCall::Health_reward);
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 3);
  EXPECT_EQ(Header::obj->arrowcount->text, "3");
  EXPECT_EQ(stored(PrefKeys::kArrowsCount), 1);
  EXPECT_FALSE(active(kOffer));
  EXPECT_EQ(game.world().time().timeScale, 1.0f);
}

// ---- failed page ----

TEST_F(Outcome, DecliningOpensTheFailedPageWithItsSoundAndTheFailAnimation) {
  open(2);
  // With only the fail slot filled, the silence before Close shows that the sound belongs to the
  // failed page and not to the offer.
  onlySounds({InGameSounds::Fail});
  runOutOfArrows(*GameManager::mee);
  EXPECT_EQ(effectsPlaying(), 0);
  SaveMe::mee->Close();
  EXPECT_FALSE(active(kOffer));
  EXPECT_TRUE(active(kFail));
  EXPECT_TRUE(GameManager::paused);
  EXPECT_EQ(effectsPlaying(), 1);
  EXPECT_EQ(CharacterUI::pagetype, "fail");
  // Covers the delay before the figure appears and the time its animator needs to enter the state.
  game.step(45);
  EXPECT_TRUE(active(std::string(kFail) + "/Girl"));
  EXPECT_FALSE(active(std::string(kFail) + "/Boy"));
  EXPECT_EQ(obj(std::string(kFail) + "/Girl").getComponent<engine::Animator>()->currentState(),
            "Fail");
  EXPECT_TRUE(game.log().contains(engine::log::Level::Info, "interstitial skipped"));
}

// The test scene is a file outside the build list, so the reload it asks for is refused by name:
// the refusal shows that retry asks for this very scene.
TEST_F(Outcome, RetryAsksForTheSameLevelScene) {
  open(2);
  runOutOfArrows(*GameManager::mee);
  SaveMe::mee->Close();
  game.step(1);
  game.component<Fail>(kFail)->OnTryAgainClick();
  // The scene change is carried out during a step, so the refusal is looked for only after one.
  game.step(1);
  EXPECT_TRUE(
      game.log().contains(engine::log::Level::Error, "cannot open scene \"forest_outcome\""))
      << game.log().dump();
}

TEST_F(Outcome, HomeOnTheFailedPageOpensTheMenu) {
  open(2);
  runOutOfArrows(*GameManager::mee);
  SaveMe::mee->Close();
  // Home leaves for a scene that can be opened by name, so here the new scene's name can be
  // checked directly.
  game.component<Fail>(kFail)->OnHomeClick();
  game.step(1);
  EXPECT_EQ(game.world().sceneName(), "Menu");
}

TEST_F(Outcome, AFigureWithoutALiveInstanceStillPlaysItsAnimation) {
  open(2);
  win(100, 2);
  // The instance is cleared on both sides of a step, so one set during that step is gone as well
  // by the time the figure is due to play.
  CharacterUI::instance = nullptr;
  game.step(1);
  CharacterUI::instance = nullptr;  // the figure had woken before and its instance was lost
  game.step(45);
  EXPECT_EQ(obj(std::string(kPage) + "/Girl").getComponent<engine::Animator>()->currentState(),
            "Win");
}

}  // namespace
