// The desktop network in a real world: loads answer after their delay with the configured fill
// and error kinds; a rewarded ad plays its movie over a frozen game with the sound held, pays
// only when watched to the end, and its close buttons show when they should.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "engine/log/Log.h"
#include "engine/ui/UiSystem.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/DesktopNetwork.h"
#include "platform/ads/NetworkA.h"
#include "tests/support/OffscreenUi.h"

using namespace platform::ads;

namespace {

// Runs the desktop ad source behind NetworkA in a stepped world, so loads, overlay, pointer and
// audio are tested together. A test builds a network over the fixture's world and queue,
// initializes it, asks for a load and waits for the answer on the real clock. Once an ad shows,
// its time is counted in frames of 1/60 s instead. Handlers write into locals of the test, and
// frame() has to keep running for their events to arrive.
constexpr float kFrame = 1.0f / 60.0f;

class DesktopNetworkTest : public ::testing::Test {
 protected:
  DesktopNetworkTest() { engine::log::setConsole(engine::log::Console::Off); }

  std::unique_ptr<NetworkA> network(DesktopNetworkConfig config) {
    return makeNetworkA(makeDesktopSource(std::move(config), world), queue);
  }
  // The queue is pumped first, so whatever an ad event changes is already in place when the world
  // takes its step.
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      queue.pump();
      world.step(kFrame);
    }
  }
  // Loads answer on wall-clock time, from the network's own thread.
  template <class Pred>
  bool waitFor(Pred done) {
    // Gives up after 500 tries of at least 5 ms, about 2.5 s, so a lost answer fails the test
    // instead of hanging it. `done` is asked repeatedly and once more at the end, so it must not
    // change anything.
    for (int i = 0; i < 500 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      frame();
    }
    return done();
  }
  AdOverlay* overlay() { return world.findComponent<AdOverlay>(); }
  // Presses the centre of the object's rectangle, with a frame after the press and another after
  // the release so the UI sees them apart. A wrong path does nothing here and shows only in the
  // caller's later checks.
  void tap(const char* path) {
    engine::SceneObject* o = world.find(path);
    if (!o) return;  // gone after the first tap
    const auto r = world.system<engine::ui::UiSystem>().screenRect(*o);
    const glm::vec2 at{r.x + r.width / 2, r.y + r.height / 2};
    auto& pointer = world.system<engine::Pointer>();
    pointer.pushDown(at);
    frame();
    pointer.pushUp(at);
    frame();
  }

  // Short times keep the tests fast yet apart in frames: the early close is due after 18 frames
  // (0.3 s), the plain close after 30 (0.5 s) and the reward after 60 (1 s). A fill rate of 1
  // makes every load succeed unless a test changes it.
  static DesktopNetworkConfig quick() {
    DesktopNetworkConfig c;
    c.label = "network A";
    c.loadSeconds = 0.02;
    c.fillRate = 1;
    c.rewardAfterSeconds = 1.0;
    c.skipAfterSeconds = 0.3;
    c.closeAfterSeconds = 0.5;
    return c;
  }

  // Both outlive the networks, which the tests hold as locals built on them.
  engine::World world;
  platform::MainQueue queue;
};

struct Counts {
  int loaded = 0, failed = 0, opened = 0, rewarded = 0, closed = 0;
  std::set<std::string> messages;
};

// The handlers hold `c` by reference, so declare it before the returned Listening, which is then
// destroyed first. The result has to be kept for as long as events are to be counted.
[[nodiscard]] Listening listen(NetARewardedVideo& rv, Counts& c) {
  return rv.listen({[&] { ++c.loaded; },
                    [&](const std::string& m) { ++c.failed, c.messages.insert(m); },
                    [&] { ++c.opened; },
                    {},
                    [&](const Reward&) { ++c.rewarded; },
                    [&] { ++c.closed; },
                    {}});
}

TEST_F(DesktopNetworkTest, ARewardedAdPaysOnlyWhenWatchedToTheEnd) {
  auto net = network(quick());
  net->initialize("app");
  auto& rv = net->rewardedVideo();
  Counts c;
  Listening listening = listen(rv, c);

  for (const bool watch : {true, false}) {
    SCOPED_TRACE(watch ? "watched" : "closed early");
    // One listener serves both rounds and its counts add up, so each round compares with where it
    // began: the second starts at 1 reward and must still end at 1.
    const int rewardsBefore = c.rewarded;
    const int closedBefore = c.closed;
    rv.load({}, "unit-r");
    ASSERT_TRUE(waitFor([&] { return rv.isLoaded(); }));
    world.setTimeScale(0);  // the game is paused under the ad: the ad's clock is real time
    rv.show();
    frame();
    ASSERT_TRUE(overlay());
    EXPECT_TRUE(world.system<engine::AudioSystem>().appPaused());
    EXPECT_FALSE(overlay()->closeShown());
    EXPECT_FALSE(overlay()->earlyCloseShown());
    // With the frame after show() this makes 25 frames, about 0.42 s: past the early close at 0.3
    // s, short of the reward at 1 s.
    frame(24);  // 0.4 s
    EXPECT_TRUE(overlay()->earlyCloseShown());
    if (watch) {
      // 65 frames in all, about 1.08 s, so the reward is due and the early close gives way to the
      // real one.
      frame(40);  // past 1 s
      EXPECT_TRUE(overlay()->closeShown());
      EXPECT_FALSE(overlay()->earlyCloseShown());
      frame(120);  // the close button waits for the player
      ASSERT_TRUE(overlay());
    }
    // The player taps the button that shows (close, or the early close), twice.
    tap(watch ? "/AdOverlay/Close" : "/AdOverlay/Skip");
    // If the first tap already removed the overlay, this finds nothing; if not, it must not add a
    // second close or reward.
    tap(watch ? "/AdOverlay/Close" : "/AdOverlay/Skip");
    frame(3);
    EXPECT_FALSE(overlay());
    EXPECT_FALSE(world.system<engine::AudioSystem>().appPaused());
    EXPECT_EQ(c.rewarded - rewardsBefore, watch ? 1 : 0);
    EXPECT_EQ(c.closed - closedBefore, 1);
    world.setTimeScale(1);
  }
}

TEST_F(DesktopNetworkTest, UnfilledLoadsReportTheConfiguredKinds) {
  DesktopNetworkConfig config = quick();
  config.fillRate = 0;
  config.failures = {AdErrorKind::Network, AdErrorKind::InvalidRequest};
  // A fixed seed makes the draw of failure kinds repeatable, so the 12 loads bring up both
  // messages on every run.
  config.seed = 11;
  auto net = network(config);
  net->initialize("app");
  auto& rv = net->rewardedVideo();
  Counts c;
  Listening listening = listen(rv, c);
  for (int i = 0; i < 12; ++i) {
    rv.load({}, "unit-r");
    // Each answer is awaited before the next load, since a load asked while one is on its way
    // would bring no answer of its own.
    ASSERT_TRUE(waitFor([&] { return c.failed == i + 1; }));
  }
  EXPECT_EQ(c.loaded, 0);
  EXPECT_EQ(c.messages, (std::set<std::string>{"Network Error", "Invalid request"}));
}

TEST_F(DesktopNetworkTest, TheSameSeedFillsTheSameLoads) {
  auto outcomes = [&](std::uint32_t seed) {
    DesktopNetworkConfig config = quick();
    config.fillRate = 0.5;
    config.loadSeconds = 0;
    config.seed = seed;
    auto net = network(config);
    net->initialize("app");
    std::string got;
    auto ad = net->createInterstitial("unit-i");
    ad->setEvents({[&] { got += 'y'; }, [&](const std::string&) { got += 'n'; }, {}, {}, {}});
    for (int i = 0; i < 16; ++i) {
      ad->load({});
      // The result is not checked here; a missing answer leaves the string short and fails the
      // length check of 16.
      waitFor([&] { return got.size() == std::size_t(i + 1); });
      ad->destroy();
      // Every load gets a fresh ad object, so the handlers have to be set again each time.
      ad = net->createInterstitial("unit-i");
      ad->setEvents({[&] { got += 'y'; }, [&](const std::string&) { got += 'n'; }, {}, {}, {}});
    }
    return got;
  };
  const std::string first = outcomes(5);
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(outcomes(5), first);
  // Both letters must occur, otherwise a source that always fills or always fails would pass the
  // comparison too.
  EXPECT_NE(first.find('y'), std::string::npos);
  EXPECT_NE(first.find('n'), std::string::npos);
}

TEST_F(DesktopNetworkTest, ABannerStripSitsWhereAskedUntilDestroyed) {
  auto& ui = world.system<engine::ui::UiSystem>();
  ui.setScreenSize({1280, 720});
  auto net = network(quick());
  net->initialize("app");
  for (const BannerPosition where : {BannerPosition::Bottom, BannerPosition::TopRight}) {
    auto banner = net->createBanner("unit-b", where);
    banner->load({});
    ASSERT_TRUE(waitFor([&] { return world.find("AdBanner") != nullptr; }));
    frame();
    const auto rect = ui.screenRect(*world.find("/AdBanner/Strip"));
    if (where == BannerPosition::Bottom) {
      // Screen y counts up from the bottom edge: the bottom strip has y 0 and is centred at 1280 /
      // 2 = 640, while the top right one ends at 720 and 1280.
      EXPECT_FLOAT_EQ(rect.y, 0);
      EXPECT_FLOAT_EQ(rect.x + rect.width / 2, 640);
    } else {
      EXPECT_FLOAT_EQ(rect.y + rect.height, 720);
      EXPECT_FLOAT_EQ(rect.x + rect.width, 1280);
    }
    banner->destroy();
    // The strip must be gone one frame after destroy(), or the next round's wait would find the
    // old one.
    frame();
    EXPECT_FALSE(world.find("AdBanner"));
  }
}

TEST_F(DesktopNetworkTest, TheAdMoviePlaysFullScreenOverTheGame) {
  testing_support::OffscreenUi gl(640, 360);
  if (!gl.ok()) GTEST_SKIP() << "no GL here: " << gl.error;
  world.system<engine::ui::UiSystem>().setScreenSize({640, 360});

  DesktopNetworkConfig config = quick();
  config.interstitialMovie = "movies/ad-a.webm";
  auto net = network(config);
  net->initialize("app");
  auto ad = net->createInterstitial("unit-i");
  ad->load({});
  ASSERT_TRUE(waitFor([&] { return ad->isLoaded(); }));
  ad->show();
  // 40 frames are about 0.67 s, past the 0.5 s after which an interstitial's close button shows.
  frame(40);
  const engine::Picture shot = gl.draw(world.system<engine::ui::UiSystem>());
  // The sample ad's orange fills the screen behind its texts and buttons.
  const std::uint8_t* p = &shot.rgba[(std::size_t(300) * shot.width + 320) * 4];
  EXPECT_GT(p[0], 180) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
  EXPECT_LT(p[2], 90);
  EXPECT_TRUE(overlay()->closeShown());
}

}  // namespace
