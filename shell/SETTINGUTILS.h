// Stored music, sound, hint and notification switches, kept in the progress store as 1 (on) or
// 0 (off), and the mute they put on the music source, the loop source and the effect pool.
#pragma once

#include <string_view>

#include "shell/PrefKeys.h"

namespace engine {
class World;
}

class SETTINGUTILS {
 public:
  SETTINGUTILS() = delete;

  static inline bool music = false;
  static inline bool sound = false;
  static inline bool Notification = false;
  static inline bool Hint = false;

  static constexpr std::string_view musicKEY = PrefKeys::kMusic;
  static constexpr std::string_view soundKEY = PrefKeys::kSound;
  static constexpr std::string_view NotifKey = PrefKeys::kNotif;
  static constexpr std::string_view HintKEY = PrefKeys::kHint;

  // The managers they mute live in a world, which therefore has to be named.
  static void GetSaved_MusicStatus(engine::World& world);
  static void GetSaved_SoundStatus(engine::World& world);
  static void saveMusicKey(engine::World& world);
  static void saveSoundKey(engine::World& world);
  static void SetSoundStatus(engine::World& world);

  static void GetSaved_HintStatus();
  static bool GetSaved_Notificationtatus();
  static void saveHintKey();
  static void saveNotifytKey();
};
