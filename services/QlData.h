// The monetisation switches (remote flags, most filled from the backend's title data) and the
// interstitial scheduler: whether the rating prompt takes a turn, whether an interstitial may
// show (switches, the ads-off flag, a cool-down on game time) and which network gets it.
#pragma once

#include <string>

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Picture.h"
#include "services/Ads_NewManger.h"

class QlData : public Ads_NewManger {
 public:
  static inline engine::Ref<QlData> mee;

  // ---- set on the component (ids default to the settings) ----
  engine::Ref<engine::SceneObject> logo;
  std::string GameName;
  std::string packageName;

  // ---- remote flags, shared for the run ----
  static inline std::string NeedMenuAd = "false";
  static inline std::string needExternalAd = "false";
  static inline std::string MenuAdUrl = "false";
  static inline std::string MenuAd2Url;  // the second promoted game, from the settings
  static inline std::string MenuAdImage = "false";
  static inline engine::PicturePtr MenuAd_Image;  // the downloaded promotion picture
  static inline std::string GameToDownload = "false";
  static inline float AddDelay = 1;
  static inline float AddDelay_lf = 1;
  static inline float AddDelay_ls = 1;
  static inline float MAddDelay = 60;
  static inline std::string forceOpen = "false";
  static inline std::string externalwelcome = "no";
  static inline std::string NeedRate = "no";
  static inline std::string showads = "false";
  static inline std::string isinSale = "false";
  static inline int RateAtNum = 2;

  // The backend component whose login starts on the first frame (by name: "callBackend").
  engine::Ref<engine::SceneObject> RemoteCfg;
  std::string AppId;
  std::string NetA_bannerId;
  std::string NetAId;
  std::string RewardBasedVideo_Id;
  std::string NetBId;
  std::string NetCId;
  // With no backend to start the networks after its login (the promotion starts them then),
  // they start on the first frame.
  bool startNetworksAtOnce = false;
  // A run opened past the start-up scene: no login comes to start the networks, so they start
  // on the first frame whatever the backend settings say.
  bool noStartupLogin = false;

  // ---- scheduler state for the run ----
  float Addtoadddelay = 0;
  bool CanShowAd = true;
  int TempCount = 0;
  int CCount = 0;
  static inline bool RequestRaised = false;
  // The three networks have been started in this run (they start once, whatever the path).
  static inline bool networksStarted = false;

  // Every flag back to its value at program start (tests, and a fresh run).
  static void resetFlags();

  void StartIntilizeAds();
  // Starts the three networks unless this run already did; `why` goes to the log.
  void startNetworks(const std::string& why);
  void AdInit() { AdsIntlize(); }
  void CallAfterLoad();
  void Show_Ad(float Ad_delay, const std::string& Ad_page);
  void CallMyAds();

  // The game's name and store package id of the one instance; the settings' when there is none
  // (a page tested alone).
  static std::string gameName();
  static std::string ownPackageName();

  // The interstitial delay the flags give a page tag ("LC", "LF", "LS").
  static float delayFor(const std::string& page);

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;
};
