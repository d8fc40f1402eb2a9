// The menu's settings page: the sound switch, close and more games. The page switcher turns it
// on; being enabled runs the open animation.
#pragma once

#include "engine/core/Handle.h"
#include "engine/ui/Text.h"
#include "shell/PopupPage.h"

class Settings : public shell::PopupPage {
 public:
  engine::Ref<engine::ui::Text> audtxt;  // the sound switch label

  void OnCloseClick();
  void CloseAnim();
  void GoMenu();
  void OnAudioClick();
  void OnMgCLick();

  static void describe(engine::ClassBuilder& c);

 protected:
  void onEnable() override;
};
