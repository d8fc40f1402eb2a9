// The clip table of the current scene: game code names a sound by its identifier and this
// picks the clip and hands it to the effect pool or the music source.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClipRef.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/time/Routine.h"
#include "shell/SoundIds.h"

namespace engine {
class World;
}

class AudioClipManager : public engine::Component {
 public:
  // Laid out by InGameSounds in level scenes and by MenuSounds in the menu-side ones; a slot
  // may be empty.
  std::vector<engine::AudioClipRef> Sounds;

  static inline engine::Ref<AudioClipManager> _instance;

  // The scene's clip table, found and cached on first use; none when the scene has none.
  static AudioClipManager* Instance();
  static AudioClipManager* Instance(engine::World& world);

  // BG is the level's music, chosen by the level number's set; any other id is an effect.
  void Play(InGameSounds soundIndex, float volume = 1.0f);
  // BG is the menu music in slot 0; any other id is an effect at full volume.
  void Play(MenuSounds menuSound);
  void Play(int soundIndex);
  engine::Routine PlaywithDelay(int soundIndex);
  engine::Routine BGvolumeChanger(float waitTime);
  // A slot whose clip cannot be loaded counts as empty.
  bool canPlay(int index) const;

  // The loaded clip of a slot, or null.
  std::shared_ptr<const engine::AudioClip> clipAt(int index) const;
  // The music slot for a level number: its set's theme, PlayBG outside every set.
  static InGameSounds musicSlot(int level);

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;

 private:
  void playMusic(int slot);
  void playEffect(int slot, float volume);
};
