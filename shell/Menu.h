// The main menu page: buttons and title fly in, the menu camera drifts for ever, the menu
// music starts; play opens level selection, settings opens the settings page, more games
// opens the store's search for the maker's games.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

class Menu : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> title;
  engine::Ref<engine::SceneObject> play;
  engine::Ref<engine::SceneObject> settings;
  engine::Ref<engine::SceneObject> maincam;
  engine::Ref<engine::SceneObject> achBtn;  // takes part in the entry only
  engine::Ref<engine::SceneObject> lbBtn;   // takes part in the entry only
  engine::Ref<engine::SceneObject> mgBtn;
  float timeValue = 20.0f;  // seconds of one camera turn
  float timeValue2 = 6.0f;  // seconds of one camera slide

  void OnPlayClick();
  void OnSettingsClick();
  void mgBtnClick();
  void rotate1();
  void rotate2();
  void Move1();
  void Move2();

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
};
