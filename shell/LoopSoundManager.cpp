// Looping effect source: play, pause and resume with the pause remembered, stop, volume, mute.
#include "shell/LoopSoundManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

// Drives one looping audio source and remembers a pause in isPauseCalled. Pause sets the flag;
// Resume, Stop and a Playclip that carries on clear it. Instance reuses the cached manager only if
// it belongs to the world asked about.
LoopSoundManager* LoopSoundManager::Instance(engine::World& world) {
  if (LoopSoundManager* cached = _instance.get(); cached && &cached->world() == &world)
    return cached;
  LoopSoundManager* found = world.findComponent<LoopSoundManager>();
  if (!found) found = world.createObject("LoopSoundManager")->addComponent<LoopSoundManager>();
  _instance = found;
  return found;
}

void LoopSoundManager::awake() {
  source().setLoop(true);
}

void LoopSoundManager::Playclip(std::shared_ptr<const engine::AudioClip> clip) {
  engine::AudioSource& s = source();
  // The flag is spent here, so the Playclip after this one switches clips again.
  if (isPauseCalled && !s.clip().empty()) {
    isPauseCalled = false;
    s.play();
    return;
  }
  // The stop comes before the null check, so a null clip silences the source.
  if (s.isPlaying()) s.stop();
  if (!clip) return;
  s.setClip(engine::AudioClipRef(std::move(clip)));
  s.play();
}

void LoopSoundManager::Pause() {
  engine::AudioSource& s = source();
  // Pausing an idle source must not set the flag, or the next Playclip would replay the old clip
  // instead of its own.
  if (!s.isPlaying()) return;
  isPauseCalled = true;
  s.pause();
}

void LoopSoundManager::Resume() {
  isPauseCalled = false;
  engine::AudioSource& s = source();
  if (!s.isPlaying()) s.play();
}

void LoopSoundManager::Stop() {
  isPauseCalled = false;
  engine::AudioSource& s = source();
  if (s.isPlaying()) s.stop();
}

void LoopSoundManager::describe(engine::ClassBuilder& c) {
  c.field("isPauseCalled", &LoopSoundManager::isPauseCalled);
  c.method("Pause", &LoopSoundManager::Pause);
  c.method("Resume", &LoopSoundManager::Resume);
  c.method("Stop", &LoopSoundManager::Stop);
  c.method("SetVolume", &LoopSoundManager::SetVolume);
}
