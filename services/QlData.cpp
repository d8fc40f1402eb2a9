// The scheduler's steps, the first-run marks in the store, the cool-down and the title data.
#include "services/QlData.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "platform/settings/Settings.h"
#include "services/AdsManagerQl.h"
#include "services/RateManager.h"
#include "services/RemoteConfigManager.h"

namespace {

// Keeps the ad switches and decides, turn by turn, whether an interstitial may show. Show_Ad()
// schedules CallMyAds(), which counts the turn, offers the rating prompt, checks the gate and
// picks a network, while update() runs down the cool-down that reopens the gate. CallAfterLoad()
// stores the first-run marks, and the gate stays shut until "adsbuyed" is stored as "no". The
// flags are static and outlive an instance; the turn counters and the cool-down belong to the
// component.
bool is(const std::string& flag, const char* value) {
  return flag == value;
}

std::string stored(const char* key) {
  return engine::prefs().findString(key).value_or("");
}

}  // namespace

void QlData::describe(engine::ClassBuilder& c) {
  Ads_NewManger::describe(c);
  c.field("logo", &QlData::logo);
  c.field("GameName", &QlData::GameName);
  c.field("packageName", &QlData::packageName);
  c.field("RemoteCfg", &QlData::RemoteCfg);
  c.field("AppId", &QlData::AppId);
  c.field("NetA_bannerId", &QlData::NetA_bannerId);
  c.field("NetAId", &QlData::NetAId);
  c.field("RewardBasedVideo_Id", &QlData::RewardBasedVideo_Id);
  c.field("NetBId", &QlData::NetBId);
  c.field("NetCId", &QlData::NetCId);
  c.field("Addtoadddelay", &QlData::Addtoadddelay);
  c.field("CanShowAd", &QlData::CanShowAd);
  c.field("TempCount", &QlData::TempCount);
  c.field("CCount", &QlData::CCount);
  c.field("startNetworksAtOnce", &QlData::startNetworksAtOnce);
  c.method("StartIntilizeAds", &QlData::StartIntilizeAds);
  c.method("AdInit", &QlData::AdInit);
  c.method("CallAfterLoad", &QlData::CallAfterLoad);
  c.method("CallMyAds", &QlData::CallMyAds);
}

void QlData::resetFlags() {
  NeedMenuAd = needExternalAd = MenuAdUrl = MenuAdImage = GameToDownload = forceOpen = "false";
  MenuAd2Url = platform::settings().text("promotion.secondGameId");
  MenuAd_Image = nullptr;
  AddDelay = AddDelay_lf = AddDelay_ls = 1;
  MAddDelay = 60;
  externalwelcome = NeedRate = "no";
  showads = isinSale = "false";
  RateAtNum = 2;
  RequestRaised = false;
  networksStarted = false;
}

void QlData::awake() {
  Ads_NewManger::awake();
  // Ids not set on the component come from the settings, never from code.
  const platform::Settings& s = platform::settings();
  const std::pair<std::string*, const char*> ids[] = {
      {&GameName, "game.name"},
      {&packageName, "game.packageName"},
      {&AppId, "ads.netA.appId"},
      {&NetA_bannerId, "ads.netA.bannerId"},
      {&NetAId, "ads.netA.interstitialId"},
      {&RewardBasedVideo_Id, "ads.netA.rewardedVideoId"},
      {&NetBId, "ads.netB.appKey"},
      {&NetCId, "ads.netC.gameId"},
  };
  // A value set on the component wins; only empty fields are filled.
  for (auto [field, key] : ids)
    if (field->empty()) *field = s.text(key);
  // This field is static, so a value the title data has already written survives the awake of a
  // later instance.
  if (MenuAd2Url.empty()) MenuAd2Url = s.text("promotion.secondGameId");
}

void QlData::start() {
  mee = this;
  if (RemoteCfg && !RemoteCfg->sendMessage("callBackend"))
    engine::log::warning("QlData: RemoteCfg has no callBackend");
  if (noStartupLogin)
    startNetworks("no start-up scene in this run");
  else if (startNetworksAtOnce && !services::RemoteConfigManager::mee)
    startNetworks("no backend in the settings");
}

void QlData::startNetworks(const std::string& why) {
  if (networksStarted) return;
  networksStarted = true;
  engine::log::info("ads: the ad networks start (" + why + ")");
  AdsIntlize();
  InitNetB();
  InitNetC();
}

void QlData::onDestroy() {
  Ads_NewManger::onDestroy();
  if (mee.get() == this) mee = nullptr;
}

void QlData::StartIntilizeAds() {
  invoke("CallAfterLoad", 6.0f);
}

void QlData::CallAfterLoad() {
  engine::log::info("Afterload");
  auto& store = engine::prefs();
  // With isinSale "yes" and externalwelcome "no" the mark stays unwritten, so a later run can
  // still set it.
  if ((!is(isinSale, "yes") || is(externalwelcome, "yes")) && !store.hasKey("Mfrstinstall"))
    store.setString("Mfrstinstall", "done");
  // Written once, so the flags of the first run that gets here decide. isinSale "no" stores "yes",
  // which keeps the gate in CallMyAds() shut from then on; its starting value "false" stores "no".
  if (!store.hasKey("adsbuyed")) {
    store.setString("adsbuyed", is(isinSale, "no") ? "yes" : "no");
    store.setString("rated", "false");
  }
}

void QlData::Show_Ad(float Ad_delay, const std::string& /*Ad_page*/) {
  engine::log::info("show add ");
  // A delay below 0.1 drops the request: no ad, and no turn counted. A remote delay of 0 therefore
  // turns off the ads of the pages that use it.
  if (Ad_delay >= 0.1f) invoke("CallMyAds", Ad_delay);
}

void QlData::CallMyAds() {
  // The first turn starts the cool-down but leaves CanShowAd alone, so that same turn can still
  // pass the gate.
  if (TempCount++ == 0) Addtoadddelay = MAddDelay;

  // The test is for equality, so the prompt is due on one turn only: with RateAtNum 2, the second
  // call. A store without "rated" reads as empty and does not count as "false". A prompt that
  // opens uses up the turn, and no ad follows.
  if (is(NeedRate, "yes") && TempCount == RateAtNum && stored("rated") == "false") {
    if (RateManager::mee && RateManager::mee->openPrompt()) return;
    // No prompt in this scene: the turn goes on to the gate as if it had not been due.
    engine::log::warning("QlData: the rating prompt is due but none is open to show");
  }

  if (!is(isinSale, "yes") || !is(showads, "yes") || !CanShowAd || stored("adsbuyed") != "no")
    return;

  ++CCount;
  Addtoadddelay = MAddDelay;
  CanShowAd = false;

  // CCount counts only turns that passed the gate. Turns 1 and 2 go to NetA if it is ready and
  // turn 3 to NetB, which also takes any turn NetA is not ready for.
  if (CCount % 3 != 0 && AdsManagerQl::NetAAdReady) {
    RequestRaised = false;
    ShowNetA_ad();
  } else {
    ShowNetBInterstitial();
  }

  // The NetA branch clears the flag, so that a new request can follow the ad. On a NetB turn a
  // flag still set prevents a second request.
  if (!RequestRaised) {
    invoke("RequestInterstitial", AddDelay);
    RequestRaised = true;
  }
}

void QlData::update() {
  dropBannerOutsideItsScene();
  // Counting stops once the value is below zero. A cool-down of 60 reopens the gate after 60
  // seconds of game time, and one of 0 on the next update.
  if (Addtoadddelay >= 0) Addtoadddelay -= world().time().deltaTime;
  if (Addtoadddelay <= 0) CanShowAd = true;
}

float QlData::delayFor(const std::string& page) {
  if (page == "LC") return AddDelay;
  if (page == "LS") return AddDelay_ls;
  // "LF" and any unknown tag share this delay.
  return AddDelay_lf;
}

std::string QlData::gameName() {
  return mee ? mee->GameName : platform::settings().text("game.name");
}

std::string QlData::ownPackageName() {
  return mee ? mee->packageName : platform::settings().text("game.packageName");
}
