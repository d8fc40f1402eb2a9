// The test panel's buttons, each one operation of the ad manager.
#include "services/TestMyAds.h"

#include "engine/log/Log.h"
#include "services/PushManager.h"
#include "services/QlData.h"

namespace {

// Turns each test button into one call on a manager looked up at the moment of the press. The ad
// buttons go through onManager(), which runs the given lambda on the live QlData or logs a warning
// when there is none; the notification button makes the same check on PushManager. No state is
// kept and no handler calls another, so the order of initialise, load and show is left to whoever
// presses.
template <class F>
void onManager(F&& f) {
  if (QlData::mee)
    f(*QlData::mee);
  else
    engine::log::warning("TestMyAds: no ad manager (QlData) alive");
}

}  // namespace

void TestMyAds::describe(engine::ClassBuilder& c) {
  c.method("CallAd_intilize", &TestMyAds::CallAd_intilize);
  c.method("CallAd", &TestMyAds::CallAd);
  c.method("CallAd_Banner", &TestMyAds::CallAd_Banner);
  c.method("Close_Banner", &TestMyAds::Close_Banner);
  c.method("netB_intilize", &TestMyAds::netB_intilize);
  c.method("netB_load", &TestMyAds::netB_load);
  c.method("CallAd_netB", &TestMyAds::CallAd_netB);
  c.method("netCAds_intilize", &TestMyAds::netCAds_intilize);
  c.method("CallAd_netC", &TestMyAds::CallAd_netC);
  c.method("CallAd_reward", &TestMyAds::CallAd_reward);
  c.method("Test_notifiaction", &TestMyAds::Test_notifiaction);
}

void TestMyAds::CallAd_intilize() {
  onManager([](QlData& m) { m.AdInit(); });
}
void TestMyAds::CallAd() {
  // Asks as the complete page would, with its code "LC", where the network buttons call one
  // network's method directly.
  onManager([](QlData& m) { m.Show_Ad(0.5f, "LC"); });
}
void TestMyAds::CallAd_Banner() {
  onManager([](QlData& m) { m.RequestBanner(); });
}
void TestMyAds::Close_Banner() {
  onManager([](QlData& m) { m.CloseNetA_banner(); });
}
void TestMyAds::netB_intilize() {
  onManager([](QlData& m) { m.InitNetB(); });
}
void TestMyAds::netB_load() {
  onManager([](QlData& m) { m.LoadNetBInterstitial(); });
}
void TestMyAds::CallAd_netB() {
  onManager([](QlData& m) { m.ShowNetBInterstitial(); });
}
void TestMyAds::netCAds_intilize() {
  onManager([](QlData& m) { m.InitNetC(); });
}
void TestMyAds::CallAd_netC() {
  onManager([](QlData& m) { m.showads_netC(); });
}
void TestMyAds::CallAd_reward(int R_type) {
  onManager([R_type](QlData& m) { m.ShowNetBRewardVideo(R_type); });
}
void TestMyAds::Test_notifiaction() {
  // A run may have no push manager, so its absence is logged as information, not as a warning.
  if (PushManager* push = PushManager::mee.get())
    push->manualNotification();
  else
    engine::log::info("TestMyAds: no push manager in this run");
}
