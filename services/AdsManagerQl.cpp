// The second ad component: one start-up for all three networks, log-only handlers, and the
// network A interstitial whose readiness the scheduler reads.
#include "services/AdsManagerQl.h"

#include <string>

#include "engine/log/Log.h"
#include "platform/settings/Settings.h"
#include "services/AdNetworks.h"
#include "services/QlData.h"
#include "shell/MyToast.h"

using platform::ads::AdFormat;
using platform::ads::ShowResult;

namespace {

// Connects one component to the current ad networks, mostly to log what they report. AdsIntlize
// attaches the listeners, starts the networks and asks for the first interstitials; after that the
// show methods either show an ad that is ready or fall back, network B's to network A's. The
// events of network A's interstitial drive the static NetAAdReady, which all instances share. A
// finished or rewarded video ends in a log line or a toast here, and no coins are added.
void print(const std::string& line) {
  engine::log::info(line);
}

AdNetworks* nets() {
  return AdNetworks::current();
}

// Takes a pointer to a QlData member, so one helper can read whichever id the caller names. The
// result is empty while no QlData instance is set.
std::string id(std::string QlData::*field) {
  return QlData::mee ? (*QlData::mee).*field : std::string();
}

}  // namespace

void AdsManagerQl::describe(engine::ClassBuilder& c) {
  c.method("AdsIntlize", &AdsManagerQl::AdsIntlize);
  c.method("RequestInterstitial", &AdsManagerQl::RequestInterstitial);
  c.method("RequestRewardBasedVideo", &AdsManagerQl::RequestRewardBasedVideo);
  c.method("ShowInterstitial", &AdsManagerQl::ShowInterstitial);
  c.method("ShowRewardBasedVideo", &AdsManagerQl::ShowRewardBasedVideo);
  c.method("showads_netC", &AdsManagerQl::showads_netC);
  c.method("showadreward", &AdsManagerQl::showadreward);
  c.method("LoadNetBInterstitial", &AdsManagerQl::LoadNetBInterstitial);
  c.method("ShowNetBInterstitial", &AdsManagerQl::ShowNetBInterstitial);
  c.method("ShowNetBRewardVideo", &AdsManagerQl::ShowNetBRewardVideo);
}

// Both the interstitial and the rewarded load use this request, so a change here alters both.
platform::ads::AdRequest AdsManagerQl::CreateAdRequest() {
  platform::ads::AdRequest r;
  r.testDevices = platform::settings().texts("ads.netA.testDevices");
  r.keywords = {"game"};
  r.gender = platform::ads::Gender::Male;
  r.birthday = "1985-01-01";
  r.childDirected = false;
  r.extras["color_bg"] = "9B30FF";
  return r;
}

void AdsManagerQl::AdsIntlize() {
  // All three networks must be present. With one missing, start-up ends before any of them is
  // initialised, and the rest of this method relies on that when it uses a, b and c unchecked.
  if (!nets() || !nets()->a || !nets()->b || !nets()->c) {
    engine::log::warning("AdsManagerQl: no ad networks in this build");
    return;
  }
  nets()->a->initialize(id(&QlData::AppId));
  rewardBasedVideo = &nets()->a->rewardedVideo();
  // The returned handle is kept in a member because the registration goes with it; onDestroy
  // resets it. No rewarded video is loaded in this method: RequestRewardBasedVideo has to be
  // called for that.
  rewardedListening_ = rewardBasedVideo->listen({
      .loaded = [] { print("HandleRewardBasedVideoLoaded event received"); },
      .failedToLoad =
          [](const std::string& m) {
            print("HandleRewardBasedVideoFailedToLoad event received with message: " + m);
          },
      .opened = [] { print("HandleRewardBasedVideoOpened event received"); },
      .started = [] { print("HandleRewardBasedVideoStarted event received"); },
      .rewarded =
          [](const platform::ads::Reward& r) {
            print("HandleRewardBasedVideoRewarded event received for " + std::to_string(r.amount) +
                  " " + r.type);
          },
      .closed = [] { print("HandleRewardBasedVideoClosed event received"); },
      .leftApplication = [] { print("HandleRewardBasedVideoLeftApplication event received"); },
  });
  // Another component may have started network C already, as Ads_NewManger::InitNetC does, so it
  // is initialised only when it still needs it.
  if (!nets()->c->isInitialized()) nets()->c->initialize(id(&QlData::NetCId));
  RequestInterstitial();
  netBInterstitialListening_ = nets()->b->listenInterstitial({
      .ready = [] { print("AdsManagerQl: network B interstitial ready"); },
      .loadFailed =
          [](const platform::ads::AdError& e) {
            print("AdsManagerQl: network B interstitial load failed: " + e.message);
          },
      .showSucceeded = [] { print("AdsManagerQl: network B interstitial shown"); },
      .showFailed =
          [](const platform::ads::AdError& e) {
            print("AdsManagerQl: network B interstitial show failed: " + e.message);
          },
      .clicked = [] { print("AdsManagerQl: network B interstitial clicked"); },
      .opened = [] { print("AdsManagerQl: network B interstitial opened"); },
      .closed = [] { print("AdsManagerQl: network B interstitial closed"); },
  });
  netBVideoListening_ = nets()->b->listenRewardedVideo({
      .opened = [] { print("AdsManagerQl: network B video opened"); },
      .closed = [] { print("AdsManagerQl: network B video closed"); },
      .availabilityChanged =
          [](bool a) {
            print(std::string("AdsManagerQl: network B video available=") + (a ? "True" : "False"));
          },
      .started = [] { print("AdsManagerQl: network B video started"); },
      .ended = [] { print("AdsManagerQl: network B video ended"); },
      .rewarded = [](const std::string&) { print("AdsManagerQl: network B video rewarded"); },
      .showFailed =
          [](const platform::ads::AdError&) { print("AdsManagerQl: network B video show failed"); },
  });
  // Both listeners are attached by now, so a report made during these calls already has its
  // handler. Each format has its own init call with the same id.
  nets()->b->init(id(&QlData::NetBId), AdFormat::Rewarded);
  nets()->b->init(id(&QlData::NetBId), AdFormat::Interstitial);
  nets()->b->shouldTrackNetworkState(true);
  LoadNetBInterstitial();
}

void AdsManagerQl::RequestInterstitial() {
  if (!nets() || !nets()->a) return;
  // The old ad is taken down through its own destroy() before the assignment below replaces the
  // object.
  if (interstitial) interstitial->destroy();
  // A new ad is not ready until it says so.
  NetAAdReady = false;
  interstitial = nets()->a->createInterstitial(id(&QlData::NetAId));
  // The events are set before load(), so that even a quick result finds its handler. They capture
  // nothing and touch only the static flag and the log, so they do not depend on this component
  // being alive.
  interstitial->setEvents({
      .loaded =
          [] {
            NetAAdReady = true;
            print("HandleInterstitialLoaded event received");
          },
      .failedToLoad =
          [](const std::string& m) {
            // The flag needs no change here: it was cleared when this ad was requested.
            print("HandleInterstitialFailedToLoad event received with message: " + m);
          },
      .opened = [] { print("HandleInterstitialOpened event received"); },
      .closed =
          [] {
            // Once closed, the ad no longer counts as ready. Nothing is loaded from here; the flag
            // can rise again only after another RequestInterstitial.
            NetAAdReady = false;
            print("HandleInterstitialClosed event received");
          },
      .leftApplication =
          [] {
            NetAAdReady = false;
            print("HandleInterstitialLeftApplication event received");
          },
  });
  interstitial->load(CreateAdRequest());
}

void AdsManagerQl::RequestRewardBasedVideo() {
  if (!nets() || !nets()->a) return;
  nets()->a->rewardedVideo().load(CreateAdRequest(), id(&QlData::RewardBasedVideo_Id));
}

void AdsManagerQl::ShowInterstitial() {
  // Asks this component's own ad and not NetAAdReady, which is shared and may have been set by
  // another instance's ad.
  if (interstitial && interstitial->isLoaded())
    interstitial->show();
  else
    print("Interstitial is not ready yet");
}

// The coin count is ignored; what a viewer earned is known only from the reward the network
// reports, and that is logged.
void AdsManagerQl::ShowRewardBasedVideo(int /*coins*/) {
  if (nets() && nets()->a && nets()->a->rewardedVideo().isLoaded())
    nets()->a->rewardedVideo().show();
  else
    print("Reward based video ad is not ready yet");
}

void AdsManagerQl::showads_netC() {
  if (!nets() || !nets()->c) return;
  // The first call on a network that is not started only starts it and shows nothing; a later call
  // can show the ad.
  if (!nets()->c->isInitialized()) {
    nets()->c->initialize(id(&QlData::NetCId));
    return;
  }
  if (nets()->c->isReady()) nets()->c->show();
}

void AdsManagerQl::showadreward() {
  if (!nets() || !nets()->c) return;
  if (!nets()->c->isInitialized()) {
    nets()->c->initialize(id(&QlData::NetCId));
    return;
  }
  const std::string placement = "rewardedVideo";
  // The same placement name must be used for this check and for the show, as readiness is asked
  // per placement.
  if (!nets()->c->isReady(placement)) {
    print("Ads not ready for placement '" + placement + "'");
    return;
  }
  // The result may come after this component is gone: it then has nobody to tell.
  engine::Ref<AdsManagerQl> self(this);
  nets()->c->show(placement, [self](ShowResult r) {
    if (AdsManagerQl* manager = self.get()) manager->HandleShowResult(r);
  });
}

// Turns the outcome of showadreward into a message for the log and, unless the ad failed, a toast.
// The "add rewards" toast is text only: no balance is changed.
void AdsManagerQl::HandleShowResult(ShowResult result) {
  switch (result) {
    case ShowResult::Failed:
      engine::log::error("The ad failed to be shown.");
      break;
    case ShowResult::Skipped:
      MyToast::show("skiped");
      print("The ad was skipped before reaching the end.");
      break;
    case ShowResult::Finished:
      print("The ad was successfully shown.");
      MyToast::show("add rewards");
      break;
  }
}

void AdsManagerQl::LoadNetBInterstitial() {
  // An interstitial that is already waiting is kept, so repeated calls do not ask for another.
  if (nets() && nets()->b && !nets()->b->isInterstitialReady()) nets()->b->loadInterstitial();
}

void AdsManagerQl::ShowNetBInterstitial() {
  if (!nets() || !nets()->b) return;
  if (nets()->b->isInterstitialReady()) {
    nets()->b->showInterstitial();
    return;
  }
  // The load serves a later call. This one goes on to network A's interstitial, which may also be
  // unready and then only logs that.
  nets()->b->loadInterstitial();
  ShowInterstitial();
}

void AdsManagerQl::ShowNetBRewardVideo(int /*Mcoins*/) {
  if (!nets() || !nets()->b) return;
  if (nets()->b->isRewardedVideoAvailable()) {
    nets()->b->showRewardedVideo();
    return;
  }
  // Network B's rewarded video has no load call here, so a missing one is asked for by running
  // init again for that format. The player meanwhile gets network A's video; the 0 is a filler, as
  // the callee ignores it.
  nets()->b->init(id(&QlData::NetBId), AdFormat::Rewarded);
  ShowRewardBasedVideo(0);
}

void AdsManagerQl::onAppPause(bool paused) {
  engine::log::info(std::string("AdsManagerQl: app ") + (paused ? "paused" : "resumed"));
  if (nets() && nets()->b) nets()->b->onApplicationPause(paused);
}

void AdsManagerQl::onDestroy() {
  // A flag for an interstitial nobody can show any more would send the scheduler to nothing.
  if (interstitial) {
    NetAAdReady = false;
    interstitial->destroy();
  }
  rewardedListening_.reset();
  netBInterstitialListening_.reset();
  netBVideoListening_.reset();
}
