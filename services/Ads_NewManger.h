// The ad manager over the three networks: initialisation, loading, the fallback chains that find
// a network with a ready ad, the banner, and the pay-out of a rewarded video to the level.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/NetworkA.h"

struct AdNetworks;

class Ads_NewManger : public engine::Component {
 public:
  std::unique_ptr<platform::ads::NetAInterstitial> interstitial;
  platform::ads::NetARewardedVideo* rewardBasedVideo = nullptr;
  // Once set it stays set for the run, also after the banner is destroyed.
  std::unique_ptr<platform::ads::NetABanner> bannerView;
  std::string TestDevice;
  int RewardAdd = 0;  // RewardAdCall::RewardType_enum of the last rewarded request
  std::string myPlacementId = "rewardedVideo";

  void AdsIntlize();
  void InitNetC();
  void InitNetB();
  void RequestInterstitial();
  void RequestRewardAd();
  void RequestRewardBasedVideo();
  void ShowBanner();
  void RequestBanner();
  void CloseNetA_banner();
  void ShowNetA_ad();
  void Show_NetA_reward(int R_type);
  void Show_netC_reward(int R_type);
  void showads_netC();
  void LoadNetBInterstitial();
  bool IsNetBInterstitialAvailable() const;
  void ShowNetBInterstitial();
  void ShowNetBRewardVideo(int R_type);
  bool IsNetBRewardVideoAvailable() const;
  void FinalResult_reward();

  // Network C's show result (0 failed, 1 skipped, 2 finished).
  void OnNetCDidFinish(const std::string& placementId, platform::ads::ShowResult showResult);

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void onAppPause(bool paused) override;
  void onDestroy() override;

 private:
  static AdNetworks* nets();
  platform::ads::AdRequest testDeviceRequest() const;

 protected:
  // The banner belongs to the scene that asked for it: leaving that scene takes it down (the
  // SDK has no hide), and the next visit may ask again, unless it was closed on purpose.
  void dropBannerOutsideItsScene();

 private:
  std::string bannerScene_;
  bool bannerClosed_ = false;
  // This manager's places among the shared objects' listeners; they go with it.
  platform::ads::Listening rewardedListening_;
  platform::ads::Listening netBListening_;
  platform::ads::Listening netCListening_;
};
