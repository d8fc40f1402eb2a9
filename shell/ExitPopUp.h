// The "quit the game?" page: hidden from the start, opened by a menu button (and the back key),
// closed with the shared animation; yes quits the app.
#pragma once

#include "engine/core/Handle.h"
#include "shell/PopupPage.h"

class ExitPopUp : public shell::PopupPage {
 public:
  static inline engine::Ref<ExitPopUp> instance;

  void Open();
  void Close();
  void hidePage();
  void yesClick();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
};
