// The interstitial scheduler in a real world: the delay threshold, the rating prompt's step,
// the gate and its cool-down on game time, the network turns and the re-requests, and the
// first-run marks it stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "services/AdsManagerQl.h"
#include "services/RateManager.h"
#include "services/RemoteFlags.h"
#include "tests/services/AdsWorld.h"

namespace servicestest {
namespace {

class Scheduler : public AdsWorld {
 protected:
  // A rating prompt with its two inner panels.
  RateManager* ratePrompt() {
    auto& w = game.world();
    engine::SceneObject* root = w.createObject("Rate");
    auto* rm = root->addComponent<RateManager>();
    rm->Rateobjj = w.createObject("Prompt", root);
    rm->Rateobjj->setActive(false);
    rm->InsideRateObj = {w.createObject("Stars", rm->Rateobjj.get()),
                         w.createObject("Mail", rm->Rateobjj.get())};
    rm->InsideRateObj[0]->setActive(false);
    frame();
    return rm;
  }
  // One scheduler step now, then time for the gate to open again when the cool-down is 0.
  void step() {
    ql->CallMyAds();
    frame(2);
  }
};

TEST_F(Scheduler, ADelayUnderATenthOfASecondDropsTheRequest) {
  struct Case {
    float delay;
    int framesBefore, framesAfter;  // no step yet after the first, a step after the second
    int steps;
  };
  // At 60 frames a second, a delay of exactly 0.1 s is accepted: no step after 5 frames (0.083 s),
  // one after 7 (0.117 s). For 0.5 s the checks fall at 29 and 31 frames, either side of the 30th.
  // The two shorter delays give no step even after 120 frames.
  for (Case c : std::vector<Case>{
           {0.05f, 60, 60, 0}, {0.0f, 60, 60, 0}, {0.1f, 5, 2, 1}, {0.5f, 29, 2, 1}}) {
    ql->TempCount = 0;
    ql->Show_Ad(c.delay, "LC");
    frame(c.framesBefore);
    EXPECT_EQ(ql->TempCount, 0) << c.delay;
    frame(c.framesAfter);
    EXPECT_EQ(ql->TempCount, c.steps) << c.delay;
  }
  EXPECT_TRUE(game.log().contains("show add "));
}

TEST_F(Scheduler, TheRatingPromptTakesItsStepAndNoInterstitial) {
  adsOn();
  // With no cool-down the gate is open again by the next step, so a CCount that stands still can
  // only mean that the prompt took that step.
  QlData::MAddDelay = 0;
  QlData::NeedRate = "yes";
  RateManager* rm = ratePrompt();
  step();
  EXPECT_EQ(ql->CCount, 1);
  EXPECT_FALSE(rm->Rateobjj->activeSelf());
  step();
  EXPECT_EQ(ql->CCount, 1);
  EXPECT_TRUE(rm->Rateobjj->activeSelf());
  EXPECT_TRUE(rm->InsideRateObj[0]->activeSelf());
  EXPECT_FALSE(rm->InsideRateObj[1]->activeSelf());
  step();
  EXPECT_EQ(ql->CCount, 2);
}

TEST_F(Scheduler, NoPromptAtStepZeroOrBelowOrOnceRated) {
  adsOn();
  QlData::MAddDelay = 0;
  QlData::NeedRate = "yes";
  RateManager* rm = ratePrompt();
  // The step count is already 1 at the first step, so a setting of 0 or -1 is never met and serves
  // as "no prompt".
  for (int at : {0, -1}) {
    QlData::RateAtNum = at;
    ql->TempCount = 0;
    for (int i = 0; i < 3; ++i) step();
    EXPECT_FALSE(rm->Rateobjj->activeSelf()) << at;
  }
  QlData::RateAtNum = 2;
  ql->TempCount = 0;
  // The step number now matches at the second step, so the stored answer alone keeps the prompt
  // shut.
  engine::prefs().setString("rated", "true");
  step();
  step();
  EXPECT_FALSE(rm->Rateobjj->activeSelf());
}

TEST_F(Scheduler, AdsOffStillLetsTheRatingPromptOpen) {
  QlData::NeedRate = "yes";
  // The stored purchase shuts the gate for interstitials. The prompt is decided separately, so it
  // opens while CCount stays 0.
  engine::prefs().setString("adsbuyed", "yes");
  engine::prefs().setString("rated", "false");
  RateManager* rm = ratePrompt();
  step();
  step();
  EXPECT_TRUE(rm->Rateobjj->activeSelf());
  EXPECT_EQ(ql->CCount, 0);
}

TEST_F(Scheduler, TheCoolDownBlocksASecondAttemptWithinItsTime) {
  adsOn();
  ql->CallMyAds();
  seconds(10);
  ql->CallMyAds();
  // TempCount counts each step, CCount just those that got through the gate, so the blocked call
  // raises the first and not the second.
  EXPECT_EQ(ql->TempCount, 2);
  EXPECT_EQ(ql->CCount, 1);
  // The whole of MAddDelay: still shut a little before its end, open just after it.
  seconds(47);
  ql->CallMyAds();
  EXPECT_EQ(ql->CCount, 1);
  seconds(3.5f);
  ql->CallMyAds();
  EXPECT_EQ(ql->CCount, 2);
}

TEST_F(Scheduler, TheFirstStepStartsTheCountdownEvenWithTheGateShut) {
  QlData::MAddDelay = 40;
  ql->CallMyAds();  // ads are off: no attempt
  EXPECT_EQ(ql->CCount, 0);
  // The tolerance leaves room for a few frames of countdown.
  EXPECT_NEAR(ql->Addtoadddelay, 40, 0.1);
  seconds(10);
  EXPECT_NEAR(ql->Addtoadddelay, 30, 0.1);
  ql->CallMyAds();  // only the first step of a run starts it
  EXPECT_NEAR(ql->Addtoadddelay, 30, 0.1);
}

TEST_F(Scheduler, TheCoolDownStandsStillWhileTimeIsFrozen) {
  adsOn();
  QlData::MAddDelay = 1;
  ql->CallMyAds();
  // The frames go on for five seconds, but none of that time counts. The full second is still owed
  // once the scale is back at 1, and 1.05 s then covers it.
  game.world().setTimeScale(0);
  seconds(5);
  EXPECT_FALSE(ql->CanShowAd);
  game.world().setTimeScale(1);
  seconds(1.05f);
  EXPECT_TRUE(ql->CanShowAd);
}

TEST_F(Scheduler, TheGateNeedsEveryFlagExactly) {
  struct Case {
    const char *sale, *ads, *bought;
    bool attempt;
  };
  // The comparison is exact, so "Yes" and "true" do not pass for "yes". The null in the last row
  // leaves adsbuyed unstored, and a missing value keeps the gate shut just as "yes" does.
  for (Case c : std::vector<Case>{{"yes", "yes", "no", true},
                                  {"Yes", "yes", "no", false},
                                  {"yes", "false", "no", false},
                                  {"true", "yes", "no", false},
                                  {"yes", "yes", "yes", false},
                                  {"yes", "yes", nullptr, false}}) {
    QlData::isinSale = c.sale;
    QlData::showads = c.ads;
    // Starts the case with an empty store, so the missing key in the last row is really missing.
    // It has to come before the value is written.
    engine::setPrefs(nullptr);
    if (c.bought) engine::prefs().setString("adsbuyed", c.bought);
    ql->CCount = 0;
    // An attempt closes the gate for the cool-down, so it is opened by hand to leave the flags as
    // the only difference between rows.
    ql->CanShowAd = true;
    ql->CallMyAds();
    EXPECT_EQ(ql->CCount, c.attempt ? 1 : 0) << c.sale << " " << c.ads;
  }
}

// Which network each attempt reaches, and when network A's interstitial is asked for again.
TEST_F(Scheduler, NetworkATwiceThenNetworkB) {
  adsOn();
  QlData::MAddDelay = 0;
  QlData::AddDelay = 0.5f;
  ql->AdsIntlize();
  ql->InitNetB();
  frame(3);
  struct Case {
    bool aReady;
    std::vector<char> turns;
    std::vector<bool> reRequests;
  };
  // With A ready the turns repeat as A, A, B, and each showing of A is followed by one new load
  // for it. With A not ready every turn falls to B, and A is asked for at the first turn only, not
  // again at the five that follow.
  for (const Case& c :
       std::vector<Case>{{true, {'A', 'A', 'B', 'A', 'A', 'B'}, {1, 1, 0, 1, 1, 0}},
                         {false, {'B', 'B', 'B', 'B', 'B', 'B'}, {1, 0, 0, 0, 0, 0}}}) {
    ql->CCount = 0;
    QlData::RequestRaised = false;
    AdsManagerQl::NetAAdReady = c.aReady;
    for (std::size_t i = 0; i < c.turns.size(); ++i) {
      // Loads B afresh before the turn so that it has an ad to show whenever the turn falls to it.
      ql->LoadNetBInterstitial();
      frame(3);
      // Counts are taken just before the step, so the checks see what this turn added and not the
      // totals of earlier turns or of the loading above.
      const int a0 = shows(fakeA, AdFormat::Interstitial);
      const int b0 = shows(fakeB, AdFormat::Interstitial);
      const int loads0 = loads(fakeA, AdFormat::Interstitial);
      step();
      EXPECT_EQ(shows(fakeA, AdFormat::Interstitial) - a0, c.turns[i] == 'A' ? 1 : 0) << i;
      EXPECT_EQ(shows(fakeB, AdFormat::Interstitial) - b0, c.turns[i] == 'B' ? 1 : 0) << i;
      seconds(1);  // the ad closes, a re-request loads
      EXPECT_EQ(loads(fakeA, AdFormat::Interstitial) - loads0, c.reRequests[i] ? 1 : 0) << i;
    }
  }
}

TEST_F(Scheduler, StartIntilizeAdsRunsTheFirstRunSixSecondsLater) {
  ql->StartIntilizeAds();
  seconds(5.9f);
  EXPECT_FALSE(game.log().contains("Afterload"));
  seconds(0.2f);
  EXPECT_TRUE(game.log().contains("Afterload"));
  // The six-second wait ends in the first-run work, which is what writes this key.
  EXPECT_TRUE(engine::prefs().hasKey("adsbuyed"));
}

TEST_F(Scheduler, TheFirstRunMarks) {
  struct Case {
    const char *sale, *welcome;
    bool marked;
    const char* adsbuyed;
  };
  // Among these rows the mark is left out only when the sale flag is "yes" and the welcome flag is
  // "no". The adsbuyed value becomes "yes" for a sale flag of exactly "no": "false" is marked as
  // well but still stores "no".
  for (Case c : std::vector<Case>{{"yes", "no", false, "no"},
                                  {"no", "no", true, "yes"},
                                  {"yes", "yes", true, "no"},
                                  {"false", "no", true, "no"}}) {
    // The stored marks survive a second CallAfterLoad, so without an empty store the first row's
    // values would carry over into the others.
    engine::setPrefs(nullptr);
    QlData::isinSale = c.sale;
    QlData::externalwelcome = c.welcome;
    ql->CallAfterLoad();
    auto& p = engine::prefs();
    EXPECT_EQ(p.hasKey("Mfrstinstall"), c.marked) << c.sale << " " << c.welcome;
    if (c.marked) {
      EXPECT_EQ(p.findString("Mfrstinstall").value_or(""), "done");
    }
    EXPECT_EQ(p.findString("adsbuyed").value_or(""), c.adsbuyed) << c.sale;
    EXPECT_EQ(p.findString("rated").value_or(""), "false");
  }
}

TEST_F(Scheduler, AdsOffOnTheFirstRunStayOffWhateverLaterTitleDataSays) {
  QlData::isinSale = "no";
  ql->CallAfterLoad();
  engine::prefs().setString("rated", "true");
  services::remoteFlags().setText("isinSale", "yes");
  services::remoteFlags().setText("showads", "yes");
  // The second run finds both keys present and leaves them alone: adsbuyed keeps the "yes" from
  // the first run although the sale flag has changed, and "rated" is not put back to "false".
  ql->CallAfterLoad();
  EXPECT_EQ(engine::prefs().findString("adsbuyed").value_or(""), "yes");
  EXPECT_EQ(engine::prefs().findString("rated").value_or(""), "true");
  ql->CallMyAds();
  EXPECT_EQ(ql->CCount, 0);
  ql->ShowBanner();
  EXPECT_FALSE(ql->bannerView);
}

TEST_F(Scheduler, TheTitleDataReachesTheFlagsByName) {
  // This is the real flag target, not a recorder: the names it is given must match the QlData
  // fields they set.
  auto& flags = services::remoteFlags();
  flags.setText("NeedRate", "yes");
  flags.setInteger("RateAtNum", 4);
  flags.setNumber("MAddDelay", 30);
  // Setting MAddDelay alone changes the length of later cool-downs. This call is what moves the
  // running countdown, and no frame passes before it is compared with 30.
  flags.restartCooldown(30);
  // An unknown name sets nothing and is mentioned in the log, so new title data does not stop an
  // older game.
  flags.setText("NoSuchFlag", "yes");
  EXPECT_EQ(QlData::NeedRate, "yes");
  EXPECT_EQ(flags.text("NeedRate"), "yes");
  EXPECT_EQ(QlData::RateAtNum, 4);
  EXPECT_FLOAT_EQ(QlData::MAddDelay, 30);
  EXPECT_FLOAT_EQ(ql->Addtoadddelay, 30);
  EXPECT_TRUE(game.log().contains("NoSuchFlag"));
  flags.StartIntilizeAds();
  seconds(6.1f);
  EXPECT_TRUE(game.log().contains("Afterload"));
}

}  // namespace
}  // namespace servicestest
