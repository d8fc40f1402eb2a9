// The level failed page: the fail sound, its entry animation, the archer's "fail" animation,
// and the ways out (retry the level, or the menu).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "shell/SoundIds.h"

class Fail : public engine::Component {
 public:
  // ---- set in the page layout, in declaration order ----
  engine::Ref<engine::SceneObject> board;
  engine::Ref<engine::SceneObject> img;
  engine::Ref<engine::SceneObject> retryBtn;
  engine::Ref<engine::SceneObject> homeBtn;
  engine::Ref<engine::SceneObject> boyCharacter;
  engine::Ref<engine::SceneObject> girlCharacter;
  engine::Ref<engine::SceneObject> closeBtn;
  engine::Ref<engine::ui::Text> reasontxt;  // why the level was lost

  void EnableCharacter();
  void showAd();
  void disableCharacter();
  void OnTryAgainClick();
  void OnHomeClick();
  void closeClick();

  static void describe(engine::ClassBuilder& c);

 protected:
  void onEnable() override;

 private:
  void playSound(InGameSounds id);
};
