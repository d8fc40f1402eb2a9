// Settings page buttons. The page switcher lives in a higher folder and is called by name.
#include "shell/Settings.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "shell/AudioClipManager.h"
#include "shell/ByName.h"
#include "shell/SoundSwitch.h"

// Enabling the page refreshes the sound label and plays the opening; closing plays the exit and
// leaves through GoMenu after a delay. GoMenu is invoked by its name, so it must stay registered
// here.
void Settings::describe(engine::ClassBuilder& c) {
  PopupPage::describe(c);
  c.field("audtxt", &Settings::audtxt);
  c.method("OnCloseClick", &Settings::OnCloseClick);
  c.method("CloseAnim", &Settings::CloseAnim);
  c.method("GoMenu", &Settings::GoMenu);
  c.method("OnAudioClick", &Settings::OnAudioClick);
  c.method("OnMgCLick", &Settings::OnMgCLick);
}

void Settings::onEnable() {
  // A GoMenu still pending from an earlier close would switch away from the page just reopened.
  cancelInvoke("GoMenu");
  if (audtxt) audtxt->text = shell::soundLabel(world());
  openAnimation();
}

void Settings::OnCloseClick() {
  shell::menuClick(world());
  CloseAnim();
  // The menu comes back under the page as it closes, so the board leaves over the menu rather
  // than over an empty scene; the page itself still goes after the full close.
  if (engine::Component* menu = shell::findByClass(world(), "Menu", true))
    menu->object().setActive(true);
  invoke("GoMenu", kCloseSeconds);
}

void Settings::CloseAnim() {
  closeAnimation();
}

void Settings::GoMenu() {
  shell::callByClass(world(), "UIManager", "ShowMenu", "Settings");
}

void Settings::OnAudioClick() {
  shell::menuClick(world());
  const std::string label = shell::toggleSound(world());
  if (audtxt) audtxt->text = label;
}

void Settings::OnMgCLick() {
  shell::menuClick(world());
}
