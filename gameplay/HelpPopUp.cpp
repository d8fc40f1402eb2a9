// The first level's help page: opens with the shared pop-up animation, closes at once on a tap.
#include "gameplay/HelpPopUp.h"

#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "gameplay/UIManager.h"

void HelpPopUp::describe(engine::ClassBuilder& c) {
  PopupPage::describe(c);
  c.method("Open", &HelpPopUp::Open);
  c.method("Close", &HelpPopUp::Close);
}

void HelpPopUp::awake() {
  instance = this;
  object().setActive(false);
}

void HelpPopUp::Open() {
  object().setActive(true);
  openAnimation();
}

void HelpPopUp::update() {
  if (world().system<engine::Pointer>().down()) Close();
}

void HelpPopUp::Close() {
  object().setActive(false);
  if (UIManager::obj) UIManager::obj->ShowTarget();
}
