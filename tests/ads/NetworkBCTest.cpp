// Networks B and C over the fake: B's self-loading rewarded video and its availability, C's
// one show result per show.
#include "platform/ads/NetworkB.h"
#include "platform/ads/NetworkC.h"
#include "tests/ads/AdsFixture.h"

namespace adstest {
namespace {

// Drives two ad networks over a scripted fake source, then compares the ordered callbacks and the
// number of load calls with what is expected. A test scripts the fake, registers listeners, starts
// the network and steps frames, since results arrive while frames run and not inside the calls
// that ask for them. Network B's tests share one log, filled by the listeners that listen()
// installs, so listen() comes before init() or early events would be missing from it. Network C's
// tests keep their logs as locals.
class NetworkBTest : public AdsFixture {
 protected:
  std::unique_ptr<NetworkB> net = makeNetworkB(fake, queue);
  std::vector<std::string> seen;
  void listen() {
    // The returned callback holds its own copy of the label, because the parameter is gone by the
    // time an event fires.
    auto note = [this](std::string what) {
      return [this, what] {
        onMain();
        seen.push_back(what);
      };
    };
    rewardedListening = net->listenRewardedVideo(
        {note("opened"), note("closed"),
         [this](bool on) { onMain(), seen.push_back(on ? "available" : "unavailable"); },
         note("started"), note("ended"),
         [this](const std::string& placement) {
           onMain(), seen.push_back("rewarded " + placement);
         },
         [this](const AdError& e) { onMain(), seen.push_back("show failed: " + e.message); }});
    interstitialListening = net->listenInterstitial(
        {note("ready"),
         [this](const AdError& e) {
           onMain(), seen.push_back("load failed: " + std::string(errorKindName(e.kind)));
         },
         note("show succeeded"),
         [this](const AdError&) { onMain(), seen.push_back("show failed"); }, note("clicked"),
         note("opened"), note("closed")});
  }
  // Declared last, so they are destroyed before the log and the network that the callbacks refer
  // to.
  Listening rewardedListening, interstitialListening;
};

TEST_F(NetworkBTest, TheRewardedVideoLoadsItselfPaysOnceAndLoadsAgainAfterClosing) {
  fake->reportFromWorker(true);
  // Although the fake reports twice, the expected log holds a single "rewarded" entry.
  fake->scriptShows(AdFormat::Rewarded, {.closeAfterFrames = 2, .reportsTwice = true});
  listen();
  net->init("key");
  EXPECT_FALSE(net->isRewardedVideoAvailable());
  frame();
  EXPECT_TRUE(net->isRewardedVideoAvailable());
  net->showRewardedVideo();
  // Three frames cover the close after two and the reload that gives the final "available".
  frame(3);
  // "unavailable" comes before "opened": a video is used up as soon as its show begins.
  const std::vector<std::string> want = {
      "available", "unavailable", "opened", "started", "ended", "rewarded DefaultRewardedVideo",
      "closed",    "available"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(fake->count(FakeAdSource::Call::Load, AdFormat::Rewarded), 2);
}

TEST_F(NetworkBTest, NoVideoMeansAShowFailureAndOneNewLoadNotALoop) {
  fake->scriptLoads(AdFormat::Rewarded, {.fills = false});
  listen();
  net->init("key", AdFormat::Rewarded);
  // Twenty frames give a retry loop time to show up in the load count below.
  frame(20);
  EXPECT_FALSE(net->isRewardedVideoAvailable());
  net->showRewardedVideo();
  // The failure is not reported from inside the show call; it comes with a later frame.
  EXPECT_TRUE(seen.empty());
  frame(20);
  EXPECT_EQ(seen, std::vector<std::string>{"show failed: no rewarded video is available"});
  // One load from init and one set off by the failed show.
  EXPECT_EQ(fake->count(FakeAdSource::Call::Load, AdFormat::Rewarded), 2);
}

TEST_F(NetworkBTest, InterstitialLoadsOnRequestWithTheSdksErrorKinds) {
  listen();
  net->init("key", AdFormat::Interstitial);
  // Scripting after init still works here, because interstitials load only when asked.
  fake->scriptLoads(AdFormat::Interstitial, {.fills = false, .error = AdErrorKind::Network});
  net->loadInterstitial();
  frame();
  fake->scriptLoads(AdFormat::Interstitial, {});
  net->loadInterstitial();
  net->loadInterstitial();  // already loading: nothing more
  frame();
  ASSERT_TRUE(net->isInterstitialReady());
  net->showInterstitial();
  frame(2);
  // Three load calls give one failure and one "ready", as the third joins the load under way.
  const std::vector<std::string> want = {"load failed: network error", "ready", "opened",
                                         "show succeeded", "closed"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(fake->count(FakeAdSource::Call::Load, AdFormat::Rewarded), 0);  // not started
}

class NetworkCTest : public AdsFixture {
 protected:
  std::unique_ptr<NetworkC> net = makeNetworkC(fake, queue);
};

TEST_F(NetworkCTest, EachShowEndsWithOneResult) {
  struct Case {
    const char* name;
    FakeAdSource::ShowScript script;
    ShowResult result;
  };
  const Case cases[] = {
      {"watched", {.closeAfterFrames = 2, .reportsTwice = true}, ShowResult::Finished},
      {"closed early", {.watchesToEnd = false}, ShowResult::Skipped},
      {"could not show", {.opens = false}, ShowResult::Failed},
  };
  std::vector<std::pair<std::string, ShowResult>> finished;
  Listening listening = net->listen({{}, {}, {}, [&](const std::string& p, ShowResult r) {
                                       onMain();
                                       finished.emplace_back(p, r);
                                     }});
  EXPECT_FALSE(net->isInitialized());
  net->initialize("game");
  net->initialize("game");  // once is enough
  EXPECT_EQ(fake->count(FakeAdSource::Call::Load, AdFormat::Rewarded), 1);
  frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    finished.clear();
    fake->scriptShows(AdFormat::Rewarded, c.script);
    // Being ready again in each round also proves that the previous show, even a failed one, was
    // followed by a new load.
    ASSERT_TRUE(net->isReady("rewardedVideo"));
    int callbacks = 0;
    net->show("rewardedVideo", [&](ShowResult r) {
      ++callbacks;
      EXPECT_EQ(r, c.result);
    });
    // Enough frames for the slowest case, which closes after two, and for the reload the next case
    // needs.
    frame(4);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(std::string("rewardedVideo"), c.result));
    EXPECT_EQ(callbacks, 1);
  }
}

TEST_F(NetworkCTest, ShowingWhatIsNotReadyFailsAndTriesAgain) {
  // Only interstitials fail to fill, so "ready rewardedVideo" still appears in the log.
  fake->scriptLoads(AdFormat::Interstitial, {.fills = false});
  std::vector<std::string> log;
  Listening listening = net->listen({[&](const std::string& p) { log.push_back("ready " + p); },
                                     [&](const std::string& m) { log.push_back("error " + m); },
                                     {},
                                     [&](const std::string& p, ShowResult r) {
                                       log.push_back("finish " + p + " " + std::to_string(int(r)));
                                     }});
  net->show();  // before initialise
  frame();
  net->initialize("game");
  frame();
  EXPECT_FALSE(net->isReady());
  net->show();
  frame();
  // The retry's "scripted failure" is logged ahead of the second show's own "not ready" error.
  const std::vector<std::string> want = {"error placement \"video\" is not ready",
                                         "finish video 0",
                                         "error scripted failure",
                                         "ready rewardedVideo",
                                         "error scripted failure",
                                         "error placement \"video\" is not ready",
                                         "finish video 0"};
  EXPECT_EQ(log, want);
  // Initialising loads once and the later failed show once more; the show before initialising
  // loads nothing.
  EXPECT_EQ(fake->count(FakeAdSource::Call::Load, AdFormat::Interstitial), 2);
}

}  // namespace
}  // namespace adstest
