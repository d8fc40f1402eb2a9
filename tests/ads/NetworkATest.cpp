// Network A over the fake: events on the main thread only, never inside the call, once per
// load or show; a fake that never loads, always fails or reports twice blocks nothing and pays
// at most once.
#include "platform/ads/NetworkA.h"

#include "tests/ads/AdsFixture.h"

namespace adstest {
namespace {

class NetworkATest : public AdsFixture {
 protected:
  // As a member of the derived class it is built after the base fixture's queue and fake, and
  // destroyed before them.
  std::unique_ptr<NetworkA> net = makeNetworkA(fake, queue);

  struct Seen {
    int loaded = 0, failed = 0, opened = 0, started = 0, rewarded = 0, closed = 0;
    std::string message;
  };
  NetARewardedVideo& rewarded(Seen& s) {
    auto& rv = net->rewardedVideo();
    listening = rv.listen({[&] { onMain(), ++s.loaded; },
                           [&](const std::string& m) { onMain(), ++s.failed, s.message = m; },
                           [&] { onMain(), ++s.opened; },
                           [&] { onMain(), ++s.started; },
                           [&](const Reward&) { onMain(), ++s.rewarded; },
                           [&] { onMain(), ++s.closed; },
                           {}});
    return rv;
  }
  Listening listening;  // one test listener at a time
  std::unique_ptr<NetAInterstitial> interstitial(Seen& s) {
    auto ad = net->createInterstitial("unit-i");
    ad->setEvents({[&] { onMain(), ++s.loaded; },
                   [&](const std::string& m) { onMain(), ++s.failed, s.message = m; },
                   [&] { onMain(), ++s.opened; },
                   [&] { onMain(), ++s.closed; },
                   {}});
    return ad;
  }
};

TEST_F(NetworkATest, NothingLoadsBeforeInitialise) {
  Seen s;
  auto ad = interstitial(s);
  ad->load({});
  EXPECT_EQ(s.failed, 0);  // never inside the call
  frame();
  EXPECT_EQ(s.failed, 1);
  EXPECT_EQ(s.message, "the network is not initialised");
  // The refusal comes from the adapter itself: the fake was not asked to load, yet the failure
  // still travels through the queue and arrives a frame later.
  EXPECT_EQ(fake->count(FakeAdSource::Call::Load, AdFormat::Interstitial), 0);
  ad->show();
  frame(3);
  EXPECT_EQ(s.opened, 0);
}

TEST_F(NetworkATest, AnEmptyUnitIdIsAnInvalidRequest) {
  net->initialize("app");
  Seen s;
  auto& rv = rewarded(s);
  rv.load({}, "");
  frame();
  EXPECT_EQ(s.failed, 1);
  EXPECT_EQ(s.message, "the ad unit id is empty");
  // An empty id is turned down before the fake is asked, even though the network is initialised.
  EXPECT_EQ(fake->count(FakeAdSource::Call::Load, AdFormat::Rewarded), 0);
}

TEST_F(NetworkATest, RewardedVideoPaysOnceWhenWatchedAndOnlyOnTheMainThread) {
  // The second round repeats everything with reports coming from another thread. The handlers must
  // still run on the main one, because only the pump calls them.
  for (const bool worker : {false, true}) {
    SCOPED_TRACE(worker ? "reports from a worker thread" : "reports from the main thread");
    fake->reportFromWorker(worker);
    fake->scriptShows(AdFormat::Rewarded, {.closeAfterFrames = 3, .reportsTwice = true});
    fake->scriptLoads(AdFormat::Rewarded, {.afterFrames = 2, .reportsTwice = true});
    net->initialize("app");
    Seen s;
    auto& rv = rewarded(s);
    rv.load({}, "unit-r");
    rv.load({}, "unit-r");  // a second load while one is on its way asks nothing more
    // One load asked per round (the counts add up over the two rounds).
    EXPECT_EQ(fake->count(FakeAdSource::Call::Load, AdFormat::Rewarded), worker ? 2 : 1);
    // The load answers after two frames and does so twice, yet one loaded event is expected.
    frame(2);
    ASSERT_EQ(s.loaded, 1);
    EXPECT_TRUE(rv.isLoaded());
    rv.show();
    rv.show();  // a second tap while it shows
    // The show closes after three frames; the two extra ones give duplicate reports time to arrive
    // and be dropped.
    frame(5);
    EXPECT_EQ(s.opened, 1);
    EXPECT_EQ(s.started, 1);
    EXPECT_EQ(s.rewarded, 1);
    EXPECT_EQ(s.closed, 1);
    EXPECT_FALSE(rv.isLoaded());
    // The SDK reporting that show's reward again, late: nothing.
    fake->send({Report::Rewarded,
                {AdFormat::Rewarded, "unit-r"},
                fake->lastTicket(AdFormat::Rewarded),
                {},
                {}});
    frame();
    EXPECT_EQ(s.rewarded, 1);
  }
}

TEST_F(NetworkATest, ClosedEarlyPaysNothing) {
  net->initialize("app");
  // The ad opens and closes normally but is not watched to the end, so the close must arrive
  // without a reward.
  fake->scriptShows(AdFormat::Rewarded, {.watchesToEnd = false, .closeAfterFrames = 2});
  Seen s;
  auto& rv = rewarded(s);
  rv.load({}, "unit-r");
  frame();
  rv.show();
  frame(3);
  EXPECT_EQ(s.closed, 1);
  EXPECT_EQ(s.rewarded, 0);
}

TEST_F(NetworkATest, ANetworkThatNeverAnswersOrAlwaysFailsBlocksNothing) {
  net->initialize("app");
  for (const FakeAdSource::LoadScript script :
       {FakeAdSource::LoadScript{.never = true},
        FakeAdSource::LoadScript{.fills = false, .error = AdErrorKind::Network}}) {
    fake->scriptLoads(AdFormat::Interstitial, script);
    Seen s;
    auto ad = interstitial(s);
    ad->load({});
    frame(30);
    EXPECT_FALSE(ad->isLoaded());
    ad->show();  // nothing, at once and later
    frame(5);
    // Counts cannot be negative, so a sum of 0 proves that each of the three is 0.
    EXPECT_EQ(s.opened + s.closed + s.loaded, 0);
    // The silent load gives no event at all, and the failing one gives exactly one failure. As the
    // second round uses a new object, it also shows that the first round's unanswered load does
    // not hold up a later one.
    EXPECT_EQ(s.failed, script.never ? 0 : 1);
    EXPECT_EQ(fake->count(FakeAdSource::Call::Show, AdFormat::Interstitial), 0);
  }
}

TEST_F(NetworkATest, ADroppedOrDestroyedInterstitialHearsNothingMore) {
  net->initialize("app");
  fake->scriptLoads(AdFormat::Interstitial, {.afterFrames = 3});
  Seen first, second;
  auto a = interstitial(first);
  a->load({});
  a->destroy();
  auto b = interstitial(second);
  b->load({});
  // The old object is dropped after `b` has asked for its load, which checks that its destruction
  // does not take the newer request with it.
  a.reset();  // the old object dropped too
  frame(4);
  EXPECT_EQ(first.loaded, 0);
  EXPECT_EQ(second.loaded, 1);
  b->show();
  frame(2);
  EXPECT_EQ(second.opened, 1);
  EXPECT_EQ(second.closed, 1);
}

TEST_F(NetworkATest, ReportsLeftInTheQueueOutliveTheAdapterHarmlessly) {
  net->initialize("app");
  Seen s;
  auto& rv = rewarded(s);
  rv.load({}, "unit-r");  // the answer is queued now
  // `rv` came from this network, so it must not be used past this point. Pumping afterwards runs
  // the queued report with its adapter gone, and the handler must stay uncalled.
  net.reset();
  queue.pump();
  EXPECT_EQ(s.loaded, 0);
}

TEST_F(NetworkATest, ABannerShowsItselfOnceLoadedAndGoesWhenDestroyed) {
  net->initialize("app");
  auto banner = net->createBanner("unit-b", BannerPosition::Bottom);
  banner->load({});
  frame();
  // The test never calls show: the adapter asks for it by itself once the load is answered.
  EXPECT_EQ(fake->count(FakeAdSource::Call::Show, AdFormat::Banner), 1);
  banner->destroy();
  EXPECT_TRUE(banner->destroyed());
  EXPECT_EQ(fake->count(FakeAdSource::Call::Cancel, AdFormat::Banner), 1);
  // A destroyed banner ignores further loads, so the fake's load count stays at the 1 from before.
  banner->load({});
  frame();
  EXPECT_EQ(fake->count(FakeAdSource::Call::Load, AdFormat::Banner), 1);
}

}  // namespace
}  // namespace adstest
