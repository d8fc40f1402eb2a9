// The ad manager's chains over scriptable networks: which network shows each request, what a
// finished or skipped video pays, and bad networks that never load, always fail or report twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "gameplay/GameManager.h"
#include "platform/ads/NetworkB.h"
#include "progression/Resultmanager.h"
#include "progression/SaveMe.h"
#include "services/AdsManagerQl.h"
#include "shell/AdCalls.h"
#include "tests/services/AdsWorld.h"

namespace servicestest {
namespace {

using platform::ads::AdFormat;
using Load = FakeAdSource::LoadScript;
using Show = FakeAdSource::ShowScript;

// A continue offer and a result manager that count what reaches them.
class AdManager : public AdsWorld {
 protected:
  // gm and offer are made once per test and stay valid through rebuild(), which replaces only the
  // networks and the ad manager. That is why the table tests can call rebuild() for each row and
  // still read the same arrow count and offer.
  AdManager() {
    auto& w = game.world();
    engine::SceneObject* results = w.createObject("Results");
    results->addComponent<Resultmanager>();
    engine::SceneObject* level = w.createObject("Level");
    gm = level->addComponent<GameManager>();
    GameManager::mee = gm;
    offer = w.createObject("Offer");
    offer->addComponent<SaveMe>();
    frame();
  }
  // The count is set to zero so that a later arrows() of 3 is one pay-out and not a sum. A paid
  // video also closes the offer, so a test that wants a second pay-out has to call this again
  // first.
  void openOffer() {
    offer->setActive(true);
    gm->Targets.ArrowCount = 0;
  }
  // Every network started, with loads answered as scripted.
  void startAll(bool a, bool b, bool c) {
    // The scripts go in before the networks start, because a load takes its answer from the script
    // in force when it is made. A false here means a load that is answered without an ad, not one
    // that stays silent.
    fakeA->scriptLoads(AdFormat::Interstitial, Load{.fills = a});
    fakeA->scriptLoads(AdFormat::Rewarded, Load{.fills = a});
    fakeB->scriptLoads(AdFormat::Interstitial, Load{.fills = b});
    fakeB->scriptLoads(AdFormat::Rewarded, Load{.fills = b});
    fakeC->scriptLoads(AdFormat::Interstitial, Load{.fills = c});
    fakeC->scriptLoads(AdFormat::Rewarded, Load{.fills = c});
    ql->AdsIntlize();
    ql->InitNetB();
    ql->InitNetC();
    ql->LoadNetBInterstitial();
    // Load answers arrive over frames, so a few must run before a test asks what is ready or takes
    // its starting counts.
    frame(5);
  }
  int arrows() const { return gm->Targets.ArrowCount; }

  // Both are owned by the world. After offer->destroy() and a flush the offer pointer dangles, so
  // such a test may go on reading gm but must not touch offer.
  GameManager* gm = nullptr;
  engine::SceneObject* offer = nullptr;
};

// The rewarded order is B, then A, then C. In the row {true, false, true} network B has no video,
// so the request falls to A, and C is not reached although it is ready too.
TEST_F(AdManager, RewardedChainFindsTheFirstReadyNetwork) {
  struct Case {
    bool a, b, c;
    char shown;  // the network that plays the video; '-' none
  };
  for (Case k : std::vector<Case>{{true, true, true, 'B'},
                                  {true, false, true, 'A'},
                                  {false, false, true, 'C'},
                                  {false, false, false, '-'}}) {
    SCOPED_TRACE(std::string(1, k.shown));
    rebuild();
    startAll(k.a, k.b, k.c);
    openOffer();
    // Counts are taken after the start, so the differences hold only what this one request caused.
    // The bool on the right of each check counts as 0 or 1: one show for the expected network and
    // none for the other two.
    const int a0 = shows(fakeA, AdFormat::Rewarded), b0 = shows(fakeB, AdFormat::Rewarded),
              c0 = shows(fakeC, AdFormat::Rewarded);
    const int reloads0 = loads(fakeA, AdFormat::Rewarded);
    ql->ShowNetBRewardVideo(RewardAdCall::Health_reward);
    seconds(1);
    EXPECT_EQ(shows(fakeA, AdFormat::Rewarded) - a0, k.shown == 'A');
    EXPECT_EQ(shows(fakeB, AdFormat::Rewarded) - b0, k.shown == 'B');
    EXPECT_EQ(shows(fakeC, AdFormat::Rewarded) - c0, k.shown == 'C');
    // Network A loads again after its own show closes and when the chain passes it.
    if (k.shown != 'B') {
      EXPECT_GE(loads(fakeA, AdFormat::Rewarded) - reloads0, 1);
    }
    EXPECT_EQ(arrows(), k.shown == '-' ? 0 : 3);
    EXPECT_EQ(offer->activeSelf(), k.shown == '-');
    offer->setActive(false);
  }
}

TEST_F(AdManager, AVideoPaysThreeArrowsOnceAndLeavesTheStoredArrows) {
  engine::prefs().setInt("ArrowsCount", 2);
  // With two arrows in the store and a reward reported twice, a second pay-out would show as 6 in
  // the level, and one written to the store would show there as 5.
  fakeB->scriptShows(AdFormat::Rewarded, Show{.reportsTwice = true});
  startAll(false, true, false);
  openOffer();
  ql->ShowNetBRewardVideo(RewardAdCall::Health_reward);
  seconds(2);
  EXPECT_EQ(arrows(), 3);
  EXPECT_EQ(engine::prefs().getInt("ArrowsCount", 0), 2);
  EXPECT_TRUE(game.log().contains("Reward Ad Done Health_reward"));
}

// Network B gets no fill, so both requests fall through to A. The first video is closed before its
// end and pays nothing. The second is watched through and its reward is logged, but the coins kind
// adds no arrows to the offer.
TEST_F(AdManager, ClosedEarlyOrCoinsPayNothingToTheOffer) {
  fakeA->scriptShows(AdFormat::Rewarded, Show{.watchesToEnd = false});
  startAll(true, false, false);
  openOffer();
  ql->ShowNetBRewardVideo(RewardAdCall::Health_reward);
  seconds(1);
  EXPECT_EQ(arrows(), 0);
  EXPECT_TRUE(offer->activeSelf());

  // The default script watches to the end. The extra second gives network A time to load a new
  // video, since the first show used up the one it had.
  fakeA->scriptShows(AdFormat::Rewarded, Show{});
  seconds(1);
  ql->ShowNetBRewardVideo(RewardAdCall::Coins_reward);
  seconds(1);
  EXPECT_EQ(arrows(), 0);
  EXPECT_TRUE(game.log().contains("Reward Ad Done Coins_reward"));
}

TEST_F(AdManager, TheKindPaidIsTheLastAskedFor) {
  // Thirty frames keep the first video open while the second request comes in at frame 2. That
  // request overwrites the single stored kind, so when the video ends the reward is read as
  // Health_reward and pays three arrows, once.
  fakeA->scriptShows(AdFormat::Rewarded, Show{.closeAfterFrames = 30});
  startAll(true, false, false);
  openOffer();
  ql->ShowNetBRewardVideo(RewardAdCall::Coins_reward);
  frame(2);
  // A second request while the first plays: no network has a video for it, but its kind is
  // the one the first video's reward pays.
  ql->ShowNetBRewardVideo(RewardAdCall::Health_reward);
  seconds(1);
  EXPECT_EQ(arrows(), 3);
  EXPECT_EQ(game.log().count("Reward Ad Done Health_reward"), 1) << game.log().dump();
}

TEST_F(AdManager, NoLiveOfferDropsTheReward) {
  startAll(false, true, false);
  // destroy() takes effect at the end of the frame, so the flush is needed for the offer to be
  // really gone before the request. The video still plays; its reward finds no offer and is logged
  // as dropped.
  offer->destroy();
  game.world().flushEndOfFrame();
  ql->ShowNetBRewardVideo(RewardAdCall::Health_reward);
  seconds(1);
  EXPECT_EQ(arrows(), 0);
  EXPECT_TRUE(game.log().contains("dropped"));
}

// Through network C's own shows: its rewarded placement pays when watched to the end, its
// default placement (an interstitial) never does, however it ends.
TEST_F(AdManager, OnlyNetworkCsRewardedPlacementWatchedToTheEndPays) {
  startAll(false, false, true);
  openOffer();
  // With a paying kind pending, a pay-out wrongly made for the default placement would show as
  // three arrows, so the zero below tests the placement and not just a missing kind.
  ql->RewardAdd = RewardAdCall::Health_reward;  // as a rewarded request left it
  ql->showads_netC();                           // the default placement, watched to its end
  seconds(1);
  EXPECT_EQ(arrows(), 0);
  EXPECT_FALSE(game.log().contains("Reward Ad Done")) << game.log().dump();

  // Three endings in turn on the rewarded placement: closed early, failed to open, watched
  // through. The offer stays open and the count stays 0 until the last, so the final 3 can only
  // come from that one. The second between them lets network C load again.
  fakeC->scriptShows(AdFormat::Rewarded, Show{.watchesToEnd = false});
  ql->Show_netC_reward(RewardAdCall::Health_reward);
  seconds(1);
  EXPECT_EQ(arrows(), 0);
  fakeC->scriptShows(AdFormat::Rewarded, Show{.opens = false});
  ql->Show_netC_reward(RewardAdCall::Health_reward);
  seconds(1);
  EXPECT_TRUE(
      game.log().contains(engine::log::Level::Warning, "The ad did not finish due to an error."));
  EXPECT_EQ(arrows(), 0);
  fakeC->scriptShows(AdFormat::Rewarded, Show{});
  ql->Show_netC_reward(RewardAdCall::Health_reward);
  seconds(1);
  EXPECT_EQ(arrows(), 3);
}

// The second ad component starting its networks does not take the ad manager's pay-out away:
// both hear the shared videos, network B's and network A's.
TEST_F(AdManager, AdsManagerQlStartingLeavesTheRewardsToTheAdManager) {
  startAll(true, true, false);
  engine::SceneObject* o = game.world().createObject("Qm");
  o->addComponent<AdsManagerQl>()->AdsIntlize();
  seconds(0.5f);
  openOffer();
  ql->ShowNetBRewardVideo(RewardAdCall::Health_reward);  // network B's
  // The video already loaded still plays. Only later loads meet this script, so network B's reload
  // comes back empty and the next request falls to network A.
  fakeB->scriptLoads(AdFormat::Rewarded, Load{.fills = false});
  seconds(1);
  EXPECT_EQ(arrows(), 3);
  EXPECT_TRUE(game.log().contains("AdsManagerQl: network B video rewarded"));
  openOffer();
  ASSERT_FALSE(ql->IsNetBRewardVideoAvailable());
  ql->ShowNetBRewardVideo(RewardAdCall::Health_reward);  // network A's
  seconds(1);
  EXPECT_EQ(arrows(), 3);
  EXPECT_EQ(game.log().count("Reward Ad Done Health_reward"), 2) << game.log().dump();
  const char* heard = "HandleRewardBasedVideoRewarded event received";
  // One video from network A, heard by two listeners, gives two lines. After the second component
  // is destroyed the next video adds just one, for 3 in all; a listener left behind would make it
  // 4.
  EXPECT_EQ(game.log().count(heard), 2);  // each manager heard it
  // Gone, it hears nothing more.
  o->destroy();
  game.world().flushEndOfFrame();
  openOffer();
  ql->ShowNetBRewardVideo(RewardAdCall::Health_reward);
  seconds(1);
  EXPECT_EQ(arrows(), 3);
  EXPECT_EQ(game.log().count(heard), 3) << game.log().dump();
}

// The interstitial order is B, then C, then A, unlike the rewarded one. In the row {true, false,
// true} network C wins although A is ready. When B is passed over it is asked to load again, which
// the bl0 difference checks.
TEST_F(AdManager, InterstitialChainBThenCThenA) {
  struct Case {
    bool a, b, c;
    char shown;
  };
  for (Case k : std::vector<Case>{{true, true, true, 'B'},
                                  {true, false, true, 'C'},
                                  {true, false, false, 'A'},
                                  {false, false, false, '-'}}) {
    SCOPED_TRACE(std::string(1, k.shown));
    rebuild();
    startAll(k.a, k.b, k.c);
    const int a0 = shows(fakeA, AdFormat::Interstitial), b0 = shows(fakeB, AdFormat::Interstitial),
              c0 = shows(fakeC, AdFormat::Interstitial), bl0 = loads(fakeB, AdFormat::Interstitial);
    ql->ShowNetBInterstitial();
    seconds(1);
    EXPECT_EQ(shows(fakeA, AdFormat::Interstitial) - a0, k.shown == 'A');
    EXPECT_EQ(shows(fakeB, AdFormat::Interstitial) - b0, k.shown == 'B');
    EXPECT_EQ(shows(fakeC, AdFormat::Interstitial) - c0, k.shown == 'C');
    if (k.shown != 'B') {
      EXPECT_GE(loads(fakeB, AdFormat::Interstitial) - bl0, 1);
    }
    ql->RequestInterstitial();
  }
}

TEST_F(AdManager, TheBannerIsMadeOnceAndNeverAgainAfterClosing) {
  startAll(true, false, false);
  engine::prefs().setString("adsbuyed", "no");
  // The switch opens on the exact text "yes" only, so "Yes" with a capital keeps the banner away
  // as surely as "no".
  for (const char* off : {"false", "no", "Yes"}) {
    QlData::showads = off;
    ql->ShowBanner();
    EXPECT_FALSE(ql->bannerView) << off;
  }
  QlData::showads = "yes";
  ql->ShowBanner();
  ASSERT_TRUE(ql->bannerView);
  auto* first = ql->bannerView.get();
  ql->ShowBanner();
  EXPECT_EQ(ql->bannerView.get(), first);
  ql->CloseNetA_banner();
  // Closing destroys the view but leaves bannerView pointing to it. That leftover pointer is what
  // stops the next ShowBanner() from making another, so clearing it on close would bring the
  // banner back. The single load confirms it.
  EXPECT_TRUE(ql->bannerView->destroyed());
  ql->ShowBanner();
  EXPECT_EQ(ql->bannerView.get(), first);
  EXPECT_EQ(fakeA->count(FakeAdSource::Call::Load, AdFormat::Banner), 1);
}

TEST_F(AdManager, BadNetworksNeverBlockAPageOrPayTwice) {
  struct Case {
    const char* name;
    Load load;
    Show show;
  };
  // The rows run one after another on the same networks, without rebuild(), so each new script
  // meets whatever state the row before left behind.
  for (const Case& k :
       std::vector<Case>{{"never loads", Load{.never = true}, Show{}},
                         {"fails", Load{.fills = false}, Show{}},
                         {"twice", Load{.reportsTwice = true}, Show{.reportsTwice = true}}}) {
    SCOPED_TRACE(k.name);
    for (auto* f : {fakeA.get(), fakeB.get(), fakeC.get()}) {
      for (AdFormat fmt : {AdFormat::Interstitial, AdFormat::Rewarded}) {
        f->scriptLoads(fmt, k.load);
        f->scriptShows(fmt, k.show);
      }
      // Reports then come from another thread, as a real network's may, and have to cross the main
      // queue before they touch the game.
      f->reportFromWorker(true);
    }
    ql->AdsIntlize();
    ql->InitNetB();
    ql->InitNetC();
    seconds(1);
    openOffer();
    ql->ShowNetBRewardVideo(RewardAdCall::Health_reward);
    seconds(1);
    // An upper bound fits every row: a network without a video leaves 0, and one that reports
    // twice must still stop at 3 and not reach 6.
    EXPECT_LE(arrows(), 3);
    if (arrows() == 0) {
      // Nothing played: the offer is still there and its close button still works.
      ASSERT_TRUE(SaveMe::mee);
      EXPECT_TRUE(offer->activeSelf());
    }
    offer->setActive(false);
  }
}

TEST_F(AdManager, TheWatchButtonReachesTheAdManager) {
  startAll(false, true, false);
  openOffer();
  SaveMe::mee->wathcClick();
  seconds(1);
  EXPECT_TRUE(game.log().contains("watch click"));
  EXPECT_EQ(arrows(), 3);
  EXPECT_TRUE(AdCalls::showInterstitial("LF"));
}

// Its rewarded placement's result may come after it is gone: nobody is told, nothing breaks.
TEST_F(AdManager, AdsManagerQlGoneBeforeItsVideoEndsHearsNothing) {
  startAll(false, false, true);
  engine::SceneObject* o = game.world().createObject("Qm");
  auto* qm = o->addComponent<AdsManagerQl>();
  // The video ends about 20 frames in, but its component is destroyed after 2, so the result
  // arrives with no one to receive it. The 60 frames that follow are enough for it to come.
  fakeC->scriptShows(AdFormat::Rewarded, Show{.closeAfterFrames = 20});
  qm->showadreward();
  frame(2);
  o->destroy();
  game.world().flushEndOfFrame();
  seconds(1);
  EXPECT_FALSE(game.log().contains("The ad was successfully shown.")) << game.log().dump();
  EXPECT_FALSE(game.log().contains("toast: add rewards"));
}

TEST_F(AdManager, AdsManagerQlKeepsNetworkAReady) {
  startAll(true, true, true);
  engine::SceneObject* o = game.world().createObject("Qm");
  auto* qm = o->addComponent<AdsManagerQl>();
  qm->AdsIntlize();
  // The flag is static and follows network A's answers, which need frames to arrive: still false
  // right after the start, true half a second later, and false again once the interstitial has
  // been shown. The next request then finds nothing ready and only logs.
  EXPECT_FALSE(AdsManagerQl::NetAAdReady);
  seconds(0.5f);
  EXPECT_TRUE(AdsManagerQl::NetAAdReady);
  qm->ShowInterstitial();
  seconds(0.5f);
  EXPECT_FALSE(AdsManagerQl::NetAAdReady);
  qm->ShowInterstitial();
  EXPECT_TRUE(game.log().contains("Interstitial is not ready yet"));
  o->destroy();
  game.world().flushEndOfFrame();
}

}  // namespace
}  // namespace servicestest
