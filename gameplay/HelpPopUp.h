// The help page shown at the start of the first level; any tap closes it and brings up the
// objective board.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "shell/PopupPage.h"

class HelpPopUp : public shell::PopupPage {
 public:
  static engine::Ref<HelpPopUp> instance;

  void Open();
  void Close();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void update() override;
};

inline engine::Ref<HelpPopUp> HelpPopUp::instance;
