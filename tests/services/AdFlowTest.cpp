// The continue offer's rewarded video as a player meets it: the game host opened straight at a
// level (as `fletch --level 1`), the real scene files, the desktop networks with their overlay,
// the real progress store on a temp dir, and taps on the buttons the player sees.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/GameHost.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/GameManager.h"
#include "platform/ads/AdOverlay.h"
#include "progression/SaveMe.h"
#include "services/AdNetworks.h"
#include "services/QlData.h"
#include "shell/PrefKeys.h"
#include "tests/harness/GameHarness.h"
#include "tests/support/TempDir.h"

namespace {

using platform::ads::AdOverlay;

// Every desktop network answers at once and always fills, so the run does not hang on chance.
// A backend is named (nothing listens there): with no start-up scene, no login will come to
// start the networks, and they must start anyway.
constexpr const char* kSettings = R"({"backend": {"url": "https://127.0.0.1:9", "titleId": "T"},
  "ads": {
  "netA": {"desktop": {"loadSeconds": 0, "fillRate": 1, "rewardAfterSeconds": 5, "skipAfterSeconds": 2}},
  "netB": {"desktop": {"loadSeconds": 0, "fillRate": 1, "rewardAfterSeconds": 5, "skipAfterSeconds": 2}},
  "netC": {"desktop": {"loadSeconds": 0, "fillRate": 1, "rewardAfterSeconds": 5, "skipAfterSeconds": 2}}}})";

class AdFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setConsole(engine::log::Console::Off);
    testing_support::resetGameStatics();
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    std::ofstream(dir.path() / "settings.json") << kSettings;
    app::Options options;
    options.level = 1;
    options.dataDir = (dir.path() / "data").string();
    options.settings = (dir.path() / "settings.json").string();
    host = std::make_unique<app::GameHost>(
        options, app::ContentDirs{FLETCH_TEST_CONTENT_DIR, FLETCH_ADS_GENERATED});
    ASSERT_TRUE(host->start()) << log.dump();
    frames(1);
  }
  void TearDown() override {
    host.reset();
    testing_support::resetGameStatics();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) host->step(1.0f / 60);
  }
  // Frames until the condition holds; the networks answer on their own thread, so a frame
  // that finds nothing yet waits a moment of real time.
  template <class F>
  bool until(F&& condition, int maxFrames) {
    for (int i = 0; i < maxFrames && !condition(); ++i) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }

  engine::SceneObject* find(const std::string& path) { return host->world().find(path); }
  void tapAt(glm::vec2 reference) {
    auto& pointer = host->world().system<engine::Pointer>();
    pointer.pushDown(pointer.fromReference(reference));
    frames(1);
    pointer.pushUp(pointer.fromReference(reference));
    frames(1);
  }
  // A tap in the middle of what the player sees of the object.
  void tap(engine::SceneObject& o) {
    const auto r = host->world().system<engine::ui::UiSystem>().screenRect(o);
    auto& pointer = host->world().system<engine::Pointer>();
    tapAt(glm::vec2{r.x + r.width / 2, r.y + r.height / 2} *
          (engine::Pointer::kReferenceSize / pointer.screenSize()));
  }

  // The level's opening pages tapped away, then every arrow shot and missed, as the arrow
  // reports a miss: the continue offer opens on a fresh install.
  void runOutOfArrows() {
    ASSERT_TRUE(until([] { return GameManager::mee.get() != nullptr; }, 60)) << log.dump();
    for (int i = 0; i < 4 && GameManager::paused; ++i) {
      tapAt({640, 300});
      frames(30);
    }
    ASSERT_FALSE(GameManager::paused) << log.dump();
    GameManager& gm = *GameManager::mee;
    while (gm.Targets.ArrowCount > 0) {
      gm.GetHittedScore(0);
      frames(60);
      gm.DecremetArrow(nullptr);
    }
    ASSERT_TRUE(until([] { return SaveMe::mee && SaveMe::mee->object().activeInHierarchy(); }, 240))
        << log.dump();
    frames(60);  // the offer's pop-in
  }

  AdOverlay* overlay() {
    engine::SceneObject* o = find("/AdOverlay");
    return o ? o->getComponent<AdOverlay>() : nullptr;
  }

  int storedArrows() { return engine::prefs().getInt(PrefKeys::kArrowsCount, 0); }

  testing_support::TempDir dir;
  engine::log::Capture log;
  std::unique_ptr<app::GameHost> host;
};

TEST_F(AdFlow, AStartAtALevelStillHasTheAdManagerAndItsNetworks) {
  ASSERT_TRUE(QlData::mee) << log.dump();
  EXPECT_EQ(QlData::mee->AppId, "desktop-sim-app");
  EXPECT_TRUE(host->world().keptOnLoad(QlData::mee->object()));
  EXPECT_EQ(find("/Canvas/Logo"), nullptr);  // only what the start-up scene keeps
  AdNetworks* nets = AdNetworks::current();
  ASSERT_NE(nets, nullptr);
  EXPECT_TRUE(until([&] { return nets->a->rewardedVideo().isLoaded(); }, 300)) << log.dump();
}

TEST_F(AdFlow, WatchingToTheEndGivesExactlyThreeArrows) {
  runOutOfArrows();
  const int stored = storedArrows();
  engine::SceneObject* watch = SaveMe::mee->watchBtn.get();
  ASSERT_TRUE(watch && watch->activeInHierarchy());
  ASSERT_TRUE(until([] { return AdNetworks::current()->b->isRewardedVideoAvailable(); }, 300));

  tap(*watch);
  frames(1);
  AdOverlay* ad = overlay();
  ASSERT_NE(ad, nullptr) << log.dump();
  auto* countdown = find("/AdOverlay/Countdown")->getComponent<engine::ui::Text>();
  EXPECT_EQ(countdown->text, "Reward in 5");
  frames(150);
  EXPECT_EQ(countdown->text, "Reward in 3");
  EXPECT_TRUE(ad->earlyCloseShown());
  EXPECT_FALSE(ad->closeShown());
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 0);

  ASSERT_TRUE(until([&] { return ad->closeShown(); }, 200));
  frames(2);  // the reward's report reaches the game through the main queue
  EXPECT_EQ(countdown->text, "Reward earned");
  tap(*find("/AdOverlay/Close"));
  EXPECT_EQ(overlay(), nullptr);

  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 3);
  EXPECT_EQ(storedArrows(), stored);
  EXPECT_FALSE(SaveMe::mee->object().activeInHierarchy());
  EXPECT_EQ(log.count("toast: Reward Ad Done Health_reward"), 1) << log.dump();
  frames(120);
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 3);  // paid once
}

TEST_F(AdFlow, ClosingTheVideoEarlyGivesNothingAndTheOfferStays) {
  runOutOfArrows();
  ASSERT_TRUE(until([] { return AdNetworks::current()->b->isRewardedVideoAvailable(); }, 300));
  tap(*SaveMe::mee->watchBtn.get());
  ASSERT_NE(overlay(), nullptr);
  ASSERT_TRUE(until([&] { return overlay()->earlyCloseShown(); }, 200));
  tap(*find("/AdOverlay/Skip"));
  frames(400);
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 0);
  EXPECT_TRUE(SaveMe::mee->object().activeInHierarchy());
  EXPECT_FALSE(log.contains("Reward Ad Done"));
}

}  // namespace
