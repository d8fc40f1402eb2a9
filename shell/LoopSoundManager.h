// A looping effect source that belongs to its scene; only the stored sound switch reaches it,
// for its mute.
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

class LoopSoundManager : public SingleSourceManager {
 public:
  bool isPauseCalled = false;

  static inline engine::Ref<LoopSoundManager> _instance;

  // Cached, else the one in the scene, else a new "LoopSoundManager".
  static LoopSoundManager* Instance(engine::World& world);

  // After Pause, carries on with the clip it had and ignores the argument.
  void Playclip(std::shared_ptr<const engine::AudioClip> clip);
  void Pause();
  void Resume();
  void Stop();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
};
