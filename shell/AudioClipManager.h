// The clip table of the current scene: game code names a sound by its identifier and this
// picks the clip and hands it to the effect pool or the music source.
#pragma once

#include "engine/core/Component.h"
#include "shell/SoundIds.h"

class AudioClipManager : public engine::Component {
 public:
  // The scene's clip table, found and cached on first use; none when the scene has none.
  static AudioClipManager* Instance();

  void Play(InGameSounds soundIndex, float volume = 1.0f);
  void Play(MenuSounds menuSound);
  void Play(int soundIndex);
  bool canPlay(int index) const;
};
