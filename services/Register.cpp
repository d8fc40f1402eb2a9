// The class names scene files use for the ad layer, and the ad calls the pages below reach
// through the one live ad manager.
#include "services/Register.h"

#include <memory>

#include "engine/core/Reflect.h"
#include "services/AdsManagerQl.h"
#include "services/AppChecker.h"
#include "services/GamePromotion.h"
#include "services/LoadImageData.h"
#include "services/MailHandler.h"
#include "services/PushManager.h"
#include "services/PushManagerBanner.h"
#include "services/QlData.h"
#include "services/QlDataFlags.h"
#include "services/RateManager.h"
#include "services/RewardAdCall.h"
#include "services/TestMyAds.h"
#include "shell/AdCalls.h"

// Registers the component classes under the names scene files carry, installs the target for
// remote flags, and provides the callbacks by which pages ask for ads. The callbacks look up
// QlData::mee when they are called, not here, so this can run before a scheduler exists and stays
// valid when one is replaced. With no scheduler alive they return false. True means only that the
// request was handed on: Show_Ad() may still drop it, or the gate in CallMyAds() refuse it.
void registerServicesClasses() {
  auto& r = engine::ClassRegistry::instance();
  r.add<QlData>("QlData");
  r.add<AdsManagerQl>("AdsManagerQl");
  // The registered name differs from the class name; scene files find the class by this string.
  r.add<RewardAdCallButton>("RewardAdCall");
  r.add<TestMyAds>("TestMyAds");
  r.add<RateManager>("RateManager");
  r.add<MailHandler>("MailHandler");
  r.add<GamePromotion>("GamePromotion");
  r.add<LoadImageData>("LoadImageData");
  r.add<AppChecker>("AppChecker");
  r.add<PushManager>("PushManager");
  r.add<PushManagerBanner>("PushManagerBanner");
  services::setRemoteFlags(std::make_unique<services::QlDataFlags>());

  AdCalls::showInterstitial.provide([](const std::string& page) {
    if (!QlData::mee) return false;
    QlData::mee->Show_Ad(QlData::delayFor(page), page);
    return true;
  });
  AdCalls::showRewardVideo.provide([](int kind) {
    if (!QlData::mee) return false;
    QlData::mee->ShowNetBRewardVideo(kind);
    return true;
  });
  AdCalls::showBanner.provide([] {
    if (!QlData::mee) return false;
    QlData::mee->ShowBanner();
    return true;
  });
}
