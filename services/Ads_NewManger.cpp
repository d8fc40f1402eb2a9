// The fallback chains over the three networks and the rewarded pay-out. Every handler runs on
// the main thread (the adapters bring the SDKs' reports there), at most once per load or show.
#include "services/Ads_NewManger.h"

#include <string>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "platform/settings/Settings.h"
#include "progression/Resultmanager.h"
#include "services/AdNetworks.h"
#include "services/QlData.h"
#include "shell/MyToast.h"

using platform::ads::ShowResult;

namespace {

// Shows interstitials, a banner and rewarded videos from three networks and pays the level for a
// rewarded video. AdsIntlize, InitNetC and InitNetB each start one network and, where a reward can
// come from it, attach the handler that pays. An interstitial request tries network B, then C,
// then A; a rewarded one tries B, then A, then C. Each rewarded request first stores its kind in
// RewardAdd, and whichever network reports the reward, FinalResult_reward pays the kind stored
// there at that moment.
void print(const std::string& line) {
  engine::log::info(line);
}

// The ids are the scheduler's fields, read from the one instance.
std::string id(std::string QlData::*field) {
  return QlData::mee ? (*QlData::mee).*field : std::string();
}

// Used for the toast text only. Any value other than Health_reward reads as "Coins_reward", so a
// new kind needs its own case here.
std::string kindName(int kind) {
  return kind == RewardAdCall::Health_reward ? "Health_reward" : "Coins_reward";
}

}  // namespace

void Ads_NewManger::describe(engine::ClassBuilder& c) {
  c.field("TestDevice", &Ads_NewManger::TestDevice);
  c.field("RewardAdd", &Ads_NewManger::RewardAdd);
  c.field("myPlacementId", &Ads_NewManger::myPlacementId);
  c.method("AdsIntlize", &Ads_NewManger::AdsIntlize);
  c.method("InitNetC", &Ads_NewManger::InitNetC);
  c.method("InitNetB", &Ads_NewManger::InitNetB);
  c.method("RequestInterstitial", &Ads_NewManger::RequestInterstitial);
  c.method("RequestRewardAd", &Ads_NewManger::RequestRewardAd);
  c.method("RequestRewardBasedVideo", &Ads_NewManger::RequestRewardBasedVideo);
  c.method("ShowBanner", &Ads_NewManger::ShowBanner);
  c.method("RequestBanner", &Ads_NewManger::RequestBanner);
  c.method("CloseNetA_banner", &Ads_NewManger::CloseNetA_banner);
  c.method("ShowNetA_ad", &Ads_NewManger::ShowNetA_ad);
  c.method("Show_NetA_reward", &Ads_NewManger::Show_NetA_reward);
  c.method("Show_netC_reward", &Ads_NewManger::Show_netC_reward);
  c.method("showads_netC", &Ads_NewManger::showads_netC);
  c.method("LoadNetBInterstitial", &Ads_NewManger::LoadNetBInterstitial);
  c.method("ShowNetBInterstitial", &Ads_NewManger::ShowNetBInterstitial);
  c.method("ShowNetBRewardVideo", &Ads_NewManger::ShowNetBRewardVideo);
  c.method("FinalResult_reward", &Ads_NewManger::FinalResult_reward);
}

// Looked up on each use and not stored, so a set swapped in or out by ScopedAdNetworks is seen at
// once.
AdNetworks* Ads_NewManger::nets() {
  return AdNetworks::current();
}

void Ads_NewManger::awake() {
  // A value set before waking wins; the settings only fill an empty field.
  if (TestDevice.empty()) TestDevice = platform::settings().text("ads.testDevice");
}

platform::ads::AdRequest Ads_NewManger::testDeviceRequest() const {
  platform::ads::AdRequest request;
  // An empty id is not added, so without a test device the list stays empty and does not hold a
  // blank entry.
  if (!TestDevice.empty()) request.testDevices.push_back(TestDevice);
  return request;
}

void Ads_NewManger::AdsIntlize() {
  if (!nets() || !nets()->a) return;
  nets()->a->initialize(id(&QlData::AppId));
  RequestInterstitial();
  RequestRewardAd();
}

void Ads_NewManger::InitNetC() {
  if (!nets() || !nets()->c) return;
  platform::ads::NetworkC& c = *nets()->c;
  // Attached before initialize, so early reports have a handler. Only didFinish matters, since it
  // carries the result that may pay. It captures this, which is why the handle must be released in
  // onDestroy.
  netCListening_ = c.listen({
      .ready = [](const std::string&) {},
      .didError = [](const std::string&) {},
      .didStart = [](const std::string&) {},
      .didFinish = [this](const std::string& placement,
                          ShowResult result) { OnNetCDidFinish(placement, result); },
  });
  c.initialize(id(&QlData::NetCId));
}

void Ads_NewManger::InitNetB() {
  if (!nets() || !nets()->b) return;
  netBListening_ = nets()->b->listenRewardedVideo({
      .opened = [] { print("----- Reward video Opened event"); },
      .closed = [] { print("----- Reward video Closed event"); },
      .availabilityChanged =
          [](bool available) {
            print(std::string("----- Reward video Availablity event available=") +
                  (available ? "True" : "False"));
          },
      .started = [] { print("----- Reward video Started event"); },
      .ended = [] { print("----- Reward video Ended event"); },
      .rewarded =
          [this](const std::string&) {
            print("----- Reward video rewarded event");
            // The placement name is ignored: a reward from network B pays whatever placement it
            // names, unlike network C's result, which is checked against myPlacementId.
            FinalResult_reward();
          },
      .showFailed =
          [](const platform::ads::AdError&) { print("----- Reward video show failed event"); },
  });
  nets()->b->init(id(&QlData::NetBId));
}

void Ads_NewManger::RequestInterstitial() {
  if (!nets() || !nets()->a) return;
  interstitial = nets()->a->createInterstitial(id(&QlData::NetAId));
  // The handlers are empty because nothing here follows the events; ShowNetA_ad asks the ad
  // whether it is loaded at the moment of showing.
  interstitial->setEvents({
      .loaded = [] {},
      .failedToLoad = [](const std::string&) {},
      .opened = [] {},
      .closed = [] {},
      .leftApplication = [] {},
  });
  interstitial->load(testDeviceRequest());
}

void Ads_NewManger::RequestRewardAd() {
  if (!nets() || !nets()->a) return;
  rewardBasedVideo = &nets()->a->rewardedVideo();
  rewardedListening_ = rewardBasedVideo->listen({
      .loaded = [] { print("HandleRewardBasedVideoLoaded event received"); },
      .failedToLoad =
          [](const std::string& message) {
            print("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
          },
      .opened = [] { print("HandleRewardBasedVideoOpened event received"); },
      .started = [] { print("HandleRewardBasedVideoStarted event received"); },
      .rewarded =
          [this](const platform::ads::Reward& reward) {
            // The kind paid is the one asked for; the network's own words are only logged.
            std::string amount = std::to_string(reward.amount);
            // to_string writes six decimals, so trailing zeros are cut and then a bare point: 10
            // goes from "10.000000" to "10." to "10", 2.5 ends as "2.5", and 0 ends as "0".
            amount.erase(amount.find_last_not_of('0') + 1);
            if (!amount.empty() && amount.back() == '.') amount.pop_back();
            print("HandleRewardBasedVideoRewarded event received for " + amount + " " +
                  reward.type);
            FinalResult_reward();
          },
      .closed =
          [this] {
            print("HandleRewardBasedVideoClosed event received");
            // Asks for the next video as soon as this one is closed, so that a later
            // Show_NetA_reward can find one loaded.
            RequestRewardBasedVideo();
          },
      .leftApplication = [] { print("HandleRewardBasedVideoLeftApplication event received"); },
  });
  // The first load comes after listen, so its outcome reaches the handlers above.
  RequestRewardBasedVideo();
}

void Ads_NewManger::RequestRewardBasedVideo() {
  // The pointer is null until RequestRewardAd has run with network A present, and Show_NetA_reward
  // can get here before that.
  if (!rewardBasedVideo) return;
  rewardBasedVideo->load(platform::ads::AdRequest{}, id(&QlData::RewardBasedVideo_Id));
}

void Ads_NewManger::dropBannerOutsideItsScene() {
  // A banner closed on purpose is skipped because CloseNetA_banner has already destroyed it but
  // keeps the pointer.
  if (!bannerView || bannerClosed_ || world().sceneName() == bannerScene_) return;
  bannerView->destroy();
  // Emptying the pointer is what lets ShowBanner ask again; while it is set, ShowBanner returns at
  // once.
  bannerView.reset();
}

void Ads_NewManger::ShowBanner() {
  if (bannerView || bannerClosed_ || QlData::showads != "yes") return;
  // A missing entry reads as "", so the banner is requested unless the stored value is exactly
  // "yes".
  if (engine::prefs().findString("adsbuyed").value_or("") != "yes") RequestBanner();
}

void Ads_NewManger::RequestBanner() {
  if (!nets() || !nets()->a) return;
  // At the foot of the screen, where the level map keeps nothing the player must reach.
  bannerScene_ = world().sceneName();
  // The conditions for having a banner are tested in ShowBanner, not here, so a direct call
  // requests one regardless of them.
  bannerView =
      nets()->a->createBanner(id(&QlData::NetA_bannerId), platform::ads::BannerPosition::Bottom);
  bannerView->load(testDeviceRequest());
}

void Ads_NewManger::CloseNetA_banner() {
  if (!bannerView) return;
  bannerView->destroy();
  // Nothing sets this back to false, so ShowBanner stays silent for the rest of this component's
  // life.
  bannerClosed_ = true;
}

void Ads_NewManger::ShowNetA_ad() {
  // The last step of the interstitial chain: with no loaded ad the whole request ends without a
  // sign.
  if (interstitial && interstitial->isLoaded()) interstitial->show();
}

void Ads_NewManger::Show_NetA_reward(int R_type) {
  // Stored before any show, because the reward handler gets no kind from the network and reads
  // this field.
  RewardAdd = R_type;
  if (rewardBasedVideo && rewardBasedVideo->isLoaded()) {
    rewardBasedVideo->show();
    return;
  }
  Show_netC_reward(R_type);
  // This load is for a later request; the current one has already gone to network C.
  RequestRewardBasedVideo();
}

void Ads_NewManger::Show_netC_reward(int R_type) {
  RewardAdd = R_type;
  // The outcome comes back through the listener and not from this call, so InitNetC must have run
  // for a finished video to pay.
  if (nets() && nets()->c) nets()->c->show(myPlacementId);
}

void Ads_NewManger::showads_netC() {
  if (nets() && nets()->c && nets()->c->isReady()) {
    // Shown without naming a placement. When it finishes, OnNetCDidFinish pays only if the
    // reported name equals myPlacementId.
    nets()->c->show();
    return;
  }
  ShowNetA_ad();
}

void Ads_NewManger::LoadNetBInterstitial() {
  if (nets() && nets()->b && !nets()->b->isInterstitialReady()) nets()->b->loadInterstitial();
}

bool Ads_NewManger::IsNetBInterstitialAvailable() const {
  return nets() && nets()->b && nets()->b->isInterstitialReady();
}

void Ads_NewManger::ShowNetBInterstitial() {
  if (IsNetBInterstitialAvailable()) {
    nets()->b->showInterstitial();
    return;
  }
  // Starts a load for next time, while this request moves on to network C and from there to
  // network A.
  if (nets() && nets()->b) nets()->b->loadInterstitial();
  showads_netC();
}

bool Ads_NewManger::IsNetBRewardVideoAvailable() const {
  return nets() && nets()->b && nets()->b->isRewardedVideoAvailable();
}

void Ads_NewManger::ShowNetBRewardVideo(int R_type) {
  RewardAdd = R_type;
  // Read once, so the logged value and the branch taken cannot disagree.
  const bool available = IsNetBRewardVideoAvailable();
  print(std::string("---- ShowRewardVideo available=") + (available ? "True" : "False"));
  if (available) {
    nets()->b->showRewardedVideo();
    return;
  }
  Show_NetA_reward(R_type);
}

void Ads_NewManger::FinalResult_reward() {
  MyToast::show("Reward Ad Done " + kindName(RewardAdd));
  // The toast has been shown by this point either way; without a result manager only the pay-out
  // is dropped.
  if (Resultmanager::mee)
    Resultmanager::mee->VideoReward(static_cast<RewardAdCall::RewardType_enum>(RewardAdd));
  else
    engine::log::info("Ads_NewManger: a reward with no result manager in this scene; dropped");
}

void Ads_NewManger::OnNetCDidFinish(const std::string& placementId, ShowResult showResult) {
  // A skipped ad matches neither branch, so it neither pays nor logs. With the default placement,
  // Finished for "rewardedVideo" pays and Finished for another name does not.
  if (showResult == ShowResult::Failed)
    engine::log::warning("The ad did not finish due to an error.");
  // Only the rewarded placement pays: an interstitial-like video watched to its end is not a
  // reward the player asked for.
  else if (showResult == ShowResult::Finished && placementId == myPlacementId)
    FinalResult_reward();
}

void Ads_NewManger::onAppPause(bool paused) {
  engine::log::info(std::string("Ads_NewManger: app ") + (paused ? "paused" : "resumed"));
  if (nets() && nets()->b) nets()->b->onApplicationPause(paused);
}

void Ads_NewManger::onDestroy() {
  // The networks outlive this component: none of its handlers may run after it is gone.
  if (interstitial) interstitial->destroy();
  if (bannerView) bannerView->destroy();
  rewardedListening_.reset();
  netBListening_.reset();
  netCListening_.reset();
}
