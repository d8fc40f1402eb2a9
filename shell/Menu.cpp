// Main menu: entry tweens, camera drift, music and the three buttons.
#include "shell/Menu.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "shell/AudioClipManager.h"
#include "shell/ByName.h"
#include "shell/Links.h"
#include "shell/SceneChange.h"
#include "shell/SharedFlags.h"
#include "shell/SoundSwitch.h"

namespace tw = engine::tween;

namespace {

// Starts the menu with a table of button entry tweens, a title scale and the music, then keeps the
// camera moving through two independent chains of timed calls. rotate1 and rotate2 book each other
// every timeValue seconds, Move1 and Move2 every timeValue2. Play and settings sound the shared
// click, then load a scene or call the settings page by class name. An entry names its button by
// member pointer, so the constant table needs no Menu object.
struct Entry {
  engine::Ref<engine::SceneObject> Menu::*button;
  engine::tween::Axis axis;
  float from;
  float seconds;
  float delay;
};

// Each button moves from a point off its place on one axis back to where it stands.
constexpr Entry kEntries[] = {
    {&Menu::play, tw::Y, -200.0f, 0.5f, 0.5f},   {&Menu::settings, tw::X, -100.0f, 0.5f, 0.5f},
    {&Menu::achBtn, tw::Y, 1000.0f, 0.4f, 0.5f}, {&Menu::lbBtn, tw::Y, 1000.0f, 0.4f, 0.6f},
    {&Menu::mgBtn, tw::Y, 1000.0f, 0.4f, 0.5f},
};

}  // namespace

void Menu::describe(engine::ClassBuilder& c) {
  c.field("title", &Menu::title);
  c.field("play", &Menu::play);
  c.field("settings", &Menu::settings);
  c.field("maincam", &Menu::maincam);
  c.field("achBtn", &Menu::achBtn);
  c.field("lbBtn", &Menu::lbBtn);
  c.field("mgBtn", &Menu::mgBtn);
  c.field("timeValue", &Menu::timeValue);
  c.field("timeValue2", &Menu::timeValue2);
  c.method("OnPlayClick", &Menu::OnPlayClick);
  c.method("OnSettingsClick", &Menu::OnSettingsClick);
  c.method("mgBtnClick", &Menu::mgBtnClick);
  c.method("rotate1", &Menu::rotate1);
  c.method("rotate2", &Menu::rotate2);
  c.method("Move1", &Menu::Move1);
  c.method("Move2", &Menu::Move2);
}

void Menu::start() {
  SharedFlags::charSelectOpen();
  SharedFlags::cameFromStarting();
  for (const Entry& e : kEntries) {
    engine::SceneObject* button = (this->*e.button).get();
    // A button left unset is skipped, and the others still fly in.
    if (!button) continue;
    tw::Tween t = e.axis == tw::X ? tw::moveX(*button, e.from, e.seconds)
                                  : tw::moveY(*button, e.from, e.seconds);
    // from() makes the given value the start and the standing place the end. achBtn lands at 0.5 +
    // 0.4 = 0.9 s and lbBtn at 0.6 + 0.4 = 1.0 s, so they arrive one after the other.
    t.from().delay(e.delay).ease("out-back");
  }
  if (engine::SceneObject* t = title.get()) {
    // Full size is set first, as the scale the reversed tween has to end on.
    t->transform().setLocalScale(glm::vec3(1.0f));
    tw::scaleXY(*t, {0.0f, 0.0f}, 1.5f).from().ease("spring");
  }
  rotate2();
  Move1();
  if (AudioClipManager* sound = AudioClipManager::Instance(world())) sound->Play(MenuSounds::BG);
}

void Menu::OnPlayClick() {
  shell::menuClick(world());
  shell::loadScene(world(), "LevelSelection", "Menu");
}

void Menu::OnSettingsClick() {
  shell::menuClick(world());
  // Without a UIManager in the scene the click still sounds, and a warning is logged.
  shell::callByClass(world(), "UIManager", "ShowSettings", "Menu");
}

void Menu::mgBtnClick() {
  shell::openStoreSearch("Menu");
}

void Menu::rotate2() {
  if (maincam) tw::rotateLocalY(*maincam, 75.0f, timeValue).ease("linear");
  // Booked for the moment the turn ends; at 20 s each way, the swing between 75 and 90 degrees
  // repeats every 40 s.
  invoke("rotate1", timeValue);
}

void Menu::rotate1() {
  if (maincam) tw::rotateLocalY(*maincam, 90.0f, timeValue).ease("linear");
  invoke("rotate2", timeValue);
}

void Menu::Move1() {
  if (maincam) tw::moveLocalX(*maincam, 0.0f, timeValue2).ease("linear");
  // The slide between 0 and -4 has its own period, 2 x 6 = 12 s by default.
  invoke("Move2", timeValue2);
}

void Menu::Move2() {
  if (maincam) tw::moveLocalX(*maincam, -4.0f, timeValue2).ease("linear");
  invoke("Move1", timeValue2);
}
