// The start-up promotion: once the backend's title data has switched it on and its picture has
// arrived, a pop-up shows the promoted game with a button to its store page. It also moves the
// app on from the start-up scene and starts the ad networks after a successful login.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

class StartupStep;

class GamePromotion : public engine::Component {
 public:
  // The first element carries the image that shows the promotion picture.
  std::vector<engine::Ref<engine::SceneObject>> GameInfo;
  engine::Ref<engine::SceneObject> GamePromotion_obj;  // the pop-up
  static inline engine::Ref<GamePromotion> mee;
  std::string MenuadUrl;  // the promoted game's store link, made when the pop-up opens
  // The start-up scene's step: it leaves the scene, and waits for the player while the pop-up
  // shows instead of timing out.
  engine::Ref<StartupStep> startup;

  void ShowMenuAd();
  void OpenUrl();
  void CloseMenuad();
  void CallNextScene();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void onDestroy() override;
};
