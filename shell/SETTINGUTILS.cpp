// Stored switches: first reads store the "on" default for music and sound; hint and
// notification default to on without storing anything.
#include "shell/SETTINGUTILS.h"

#include "engine/prefs/Prefs.h"
#include "shell/BGSoundManager.h"
#include "shell/LoopSoundManager.h"
#include "shell/SoundManager.h"

namespace {

// Present and 1 is on; any other stored value is off.
bool storedOn(std::string_view key) {
  // The 0 makes an absent key read as off, so callers that want another default test hasKey first.
  return engine::prefs().getInt(key, 0) == 1;
}

void store(std::string_view key, bool on) {
  engine::prefs().setInt(key, on ? 1 : 0);
}

}  // namespace

void SETTINGUTILS::GetSaved_MusicStatus(engine::World& world) {
  if (engine::prefs().hasKey(musicKEY)) {
    music = storedOn(musicKEY);
  } else {
    music = true;
    // Stores the default, so the next read finds the key and takes the branch above.
    saveMusicKey(world);
  }
  SetSoundStatus(world);
}

void SETTINGUTILS::GetSaved_SoundStatus(engine::World& world) {
  if (engine::prefs().hasKey(soundKEY)) {
    sound = storedOn(soundKEY);
  } else {
    sound = true;
    saveSoundKey(world);
  }
  SetSoundStatus(world);
}

void SETTINGUTILS::saveMusicKey(engine::World& world) {
  store(musicKEY, music);
  SetSoundStatus(world);
}

void SETTINGUTILS::saveSoundKey(engine::World& world) {
  store(soundKEY, sound);
  SetSoundStatus(world);
}

// Applies both switches on every call, whichever one changed. Since the statics begin as false,
// loading music first mutes the loop source and the effects until GetSaved_SoundStatus has run
// too.
void SETTINGUTILS::SetSoundStatus(engine::World& world) {
  BGSoundManager::Instance(world)->IsMute(!music);
  LoopSoundManager::Instance(world)->IsMute(!sound);
  SoundManager::Instance(world)->IsMute(!sound);
}

void SETTINGUTILS::GetSaved_HintStatus() {
  // An absent key gives true without reaching storedOn, which would read it as off. A stored 0
  // gives false.
  Hint = !engine::prefs().hasKey(HintKEY) || storedOn(HintKEY);
}

bool SETTINGUTILS::GetSaved_Notificationtatus() {
  // Same rule as the hint: absent or 1 is on.
  Notification = !engine::prefs().hasKey(NotifKey) || storedOn(NotifKey);
  return Notification;
}

void SETTINGUTILS::saveHintKey() {
  store(HintKEY, Hint);
}

void SETTINGUTILS::saveNotifytKey() {
  store(NotifKey, Notification);
}
