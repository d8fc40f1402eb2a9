// Looping effect source: play, pause and resume with the pause remembered, stop, volume, mute.
#include "shell/LoopSoundManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

LoopSoundManager* LoopSoundManager::Instance(engine::World& world) {
  if (LoopSoundManager* cached = _instance.get(); cached && &cached->world() == &world)
    return cached;
  LoopSoundManager* found = world.findComponent<LoopSoundManager>();
  if (!found) found = world.createObject("LoopSoundManager")->addComponent<LoopSoundManager>();
  _instance = found;
  return found;
}

engine::AudioSource& LoopSoundManager::source() {
  if (auto* s = object().getComponent<engine::AudioSource>()) return *s;
  return *object().addComponent<engine::AudioSource>();
}

const engine::AudioSource* LoopSoundManager::source() const {
  return object().getComponent<engine::AudioSource>();
}

void LoopSoundManager::awake() {
  source().setLoop(true);
}

void LoopSoundManager::Playclip(std::shared_ptr<const engine::AudioClip> clip) {
  engine::AudioSource& s = source();
  if (isPauseCalled && !s.clip().empty()) {
    isPauseCalled = false;
    s.play();
    return;
  }
  if (s.isPlaying()) s.stop();
  if (!clip) return;
  s.setClip(engine::AudioClipRef(std::move(clip)));
  s.play();
}

void LoopSoundManager::Pause() {
  engine::AudioSource& s = source();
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

void LoopSoundManager::SetVolume(float percent) {
  source().setVolume(percent / 100.0f);
}

bool LoopSoundManager::IsMute() const {
  const engine::AudioSource* s = source();
  return s && s->mute();
}

void LoopSoundManager::IsMute(bool value) {
  source().setMute(value);
}

void LoopSoundManager::describe(engine::ClassBuilder& c) {
  c.field("isPauseCalled", &LoopSoundManager::isPauseCalled);
  c.method("Pause", &LoopSoundManager::Pause);
  c.method("Resume", &LoopSoundManager::Resume);
  c.method("Stop", &LoopSoundManager::Stop);
  c.method("SetVolume", &LoopSoundManager::SetVolume);
}
