// A self-contained ad component with its own network A interstitial and fuller requests. Its
// interstitial's events keep NetAAdReady, by which the scheduler lets network A take a turn.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/NetworkA.h"

class AdsManagerQl : public engine::Component {
 public:
  static inline bool NetAAdReady = false;

  std::unique_ptr<platform::ads::NetAInterstitial> interstitial;
  platform::ads::NetARewardedVideo* rewardBasedVideo = nullptr;

  void AdsIntlize();
  void RequestInterstitial();
  void RequestRewardBasedVideo();
  void ShowInterstitial();
  void ShowRewardBasedVideo(int coins);
  void showads_netC();
  void showadreward();
  void HandleShowResult(platform::ads::ShowResult result);
  void LoadNetBInterstitial();
  void ShowNetBInterstitial();
  void ShowNetBRewardVideo(int Mcoins);

  // Network A's full request: the test devices of the settings, keyword, gender, birthday,
  // not child-directed, a background colour.
  static platform::ads::AdRequest CreateAdRequest();

  static void describe(engine::ClassBuilder& c);

 protected:
  void onAppPause(bool paused) override;
  void onDestroy() override;

 private:
  platform::ads::Listening rewardedListening_;
  platform::ads::Listening netBInterstitialListening_;
  platform::ads::Listening netBVideoListening_;
};
