// The online half as an operator deploys it, seen from launch in a headless run: the
// development backend on 127.0.0.1 (title data switching ads on, no promotion), the desktop ad
// networks, the real scenes and store. The networks start, the map shows an interstitial that
// pays nothing, and a rewarded video watched to its end on the continue offer pays; a second
// run from the same start logs exactly the same lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameHost.h"
#include "engine/log/Log.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/GameManager.h"
#include "platform/ads/AdOverlay.h"
#include "progression/SaveMe.h"
#include "progression/SelectLevel.h"
#include "progression/Upgrade.h"
#include "services/QlData.h"
#include "shell/Menu.h"
#include "tests/harness/GameHarness.h"
#include "tests/support/DevBackend.h"
#include "tests/support/TempDir.h"

namespace {

using platform::ads::AdOverlay;

class OnlineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setConsole(engine::log::Console::Off);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  }
  void TearDown() override { testing_support::resetGameStatics(); }

  // Every network fills, so the run does not depend on the seeded draw of a fill rate.
  void writeSettings() {
    const std::string fills = R"({"desktop": {"fillRate": 1}})";
    std::ofstream(dir.path() / "settings.json")
        << R"({"backend": {"url": ")" << backend.url() << R"(", "titleId": ")"
        << testing_support::DevBackend::kTitleId << R"(", "caFile": ")" << backend.caFile().string()
        << R"("},
      "push": {"appId": "fletch-test"},
      "ads": {"netA": )"
        << fills << R"(, "netB": )" << fills << R"(, "netC": )" << fills << "}}";
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) host->step(1.0f / 60);
  }
  // Frames of the headless run until the condition holds; the limit only guards a hang.
  template <class F>
  bool until(F&& condition, int maxFrames) {
    for (int i = 0; i < maxFrames && !condition(); ++i) frames(1);
    return condition();
  }
  std::string scene() { return host->world().sceneName(); }
  engine::SceneObject* find(const std::string& path) { return host->world().find(path); }
  AdOverlay* overlay() {
    engine::SceneObject* o = find("/AdOverlay");
    return o ? o->getComponent<AdOverlay>() : nullptr;
  }
  void tap(engine::SceneObject& o) {
    const auto r = host->world().system<engine::ui::UiSystem>().screenRect(o);
    auto& pointer = host->world().system<engine::Pointer>();
    const glm::vec2 at = glm::vec2{r.x + r.width / 2, r.y + r.height / 2} *
                         (engine::Pointer::kReferenceSize / pointer.screenSize());
    pointer.pushDown(pointer.fromReference(at));
    frames(1);
    pointer.pushUp(pointer.fromReference(at));
    frames(1);
  }
  void closeAd() {
    ASSERT_NE(overlay(), nullptr);
    ASSERT_TRUE(until([&] { return overlay()->closeShown(); }, 600)) << log.dump();
    frames(2);
    tap(*find("/AdOverlay/Close"));
    ASSERT_EQ(overlay(), nullptr);
  }

  // Launch to the continue offer's paid video; returns the run's log.
  std::vector<std::string> play() {
    std::filesystem::remove_all(dir.path() / "data");
    std::filesystem::create_directories(dir.path() / "data");
    // One player across both runs: the same device, so the same backend account.
    std::ofstream(dir.path() / "data" / "device-id") << "0123456789abcdef\n";
    testing_support::resetGameStatics();
    log.clear();
    app::Options options;
    options.headless = true;
    options.dataDir = (dir.path() / "data").string();
    options.settings = (dir.path() / "settings.json").string();
    host = std::make_unique<app::GameHost>(
        options, app::ContentDirs{FLETCH_TEST_CONTENT_DIR, FLETCH_ADS_GENERATED});
    [&] {
      ASSERT_TRUE(host->start()) << log.dump();
      EXPECT_TRUE(until([&] { return scene() == "Menu"; }, 1200)) << log.dump();
      EXPECT_EQ(log.count("ads: the ad networks start"), 1) << log.dump();
      EXPECT_TRUE(log.contains("ads: the ad networks start (title data read)")) << log.dump();
      EXPECT_EQ(QlData::showads, "yes");
      EXPECT_EQ(QlData::isinSale, "yes");

      // The map's interstitial: network C's default placement, closed after its countdown.
      Menu* menu = host->world().findComponent<Menu>();
      ASSERT_NE(menu, nullptr);
      menu->OnPlayClick();
      ASSERT_TRUE(until([&] { return scene() == "LevelSelection"; }, 120)) << log.dump();
      ASSERT_TRUE(until([&] { return overlay() != nullptr; }, 240)) << log.dump();
      EXPECT_FALSE(overlay()->look().rewarded);
      closeAd();
      frames(30);
      EXPECT_FALSE(log.contains("Reward Ad Done")) << log.dump();

      // Level 1 through the bow shop, every arrow missed: the continue offer.
      ASSERT_TRUE(SelectLevel::mee);
      SelectLevel::mee->LoadLevel(1);
      frames(60);
      ASSERT_TRUE(Upgrade::mee);
      Upgrade::mee->playClick();
      ASSERT_TRUE(until([] { return GameManager::mee.get() != nullptr; }, 600)) << log.dump();
      for (int i = 0; i < 4 && GameManager::paused; ++i) {
        tap(*find("/Canvas"));
        frames(30);
      }
      ASSERT_FALSE(GameManager::paused) << log.dump();
      GameManager& gm = *GameManager::mee;
      while (gm.Targets.ArrowCount > 0) {
        gm.GetHittedScore(0);
        frames(60);
        gm.DecremetArrow(nullptr);
      }
      ASSERT_TRUE(
          until([] { return SaveMe::mee && SaveMe::mee->object().activeInHierarchy(); }, 240))
          << log.dump();
      frames(60);
      engine::SceneObject* watch = SaveMe::mee->watchBtn.get();
      ASSERT_TRUE(watch && watch->activeInHierarchy());
      tap(*watch);
      ASSERT_NE(overlay(), nullptr) << log.dump();
      EXPECT_TRUE(overlay()->look().rewarded);
      closeAd();
      frames(2);
      EXPECT_EQ(GameManager::mee->Targets.ArrowCount, 3) << log.dump();
      EXPECT_EQ(log.count("toast: Reward Ad Done Health_reward"), 1) << log.dump();
    }();
    host.reset();
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) lines.push_back(line.text);
    return lines;
  }

  testing_support::TempDir dir;
  testing_support::DevBackend backend{R"({"showads": "yes", "isinSale": "yes"})"};
  engine::log::Capture log;
  std::unique_ptr<app::GameHost> host;
};

TEST_F(OnlineRun, FromLaunchTheNetworksStartTheMapShowsAnAdAndAWatchedVideoPays) {
  ASSERT_TRUE(backend.ready()) << backend.log();
  writeSettings();
  const std::vector<std::string> first = play();
  if (HasFatalFailure() || HasFailure()) return;
  const std::vector<std::string> second = play();
  // The same frames on a second run: every answer of the backend and the networks fell on the
  // same frame, however long each took in real time.
  auto text = [](const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  };
  EXPECT_EQ(text(first), text(second));
}

}  // namespace
