// The single looping music source for the whole run; it survives scene loads, so music goes
// on across a scene change until someone stops it.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "shell/SingleSourceManager.h"

namespace engine {
class World;
}

class BGSoundManager : public SingleSourceManager {
 public:
  engine::Ref<engine::AudioSource> bgAudioSource;

  static inline engine::Ref<BGSoundManager> _instance;

  // The music source of that world: cached, else the one in its scene, else a new
  // "BGSoundManager".
  static BGSoundManager* Instance(engine::World& world);

  // Loops the clip from its start, even when that clip is already playing.
  void PlayAudioClip(std::shared_ptr<const engine::AudioClip> audioClip);
  void StopPlaying();
  void ResumeSound();
  void PauseSound();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
};
