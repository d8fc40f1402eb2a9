// Music source: restart-on-play, stop and resume for the pages, volume and mute.
#include "shell/BGSoundManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

// Finds or creates the music manager of a world and drives its audio source. Instance() trusts the
// cached manager only if it belongs to the given world; otherwise it searches the scene, creates
// an object as a last resort, and caches the result. PlayAudioClip() puts the clip on the source,
// and the stop, resume and pause calls then act on that same source.
BGSoundManager* BGSoundManager::Instance(engine::World& world) {
  if (BGSoundManager* cached = _instance.get(); cached && &cached->world() == &world) return cached;
  BGSoundManager* found = world.findComponent<BGSoundManager>();
  if (!found) found = world.createObject("BGSoundManager")->addComponent<BGSoundManager>();
  _instance = found;
  return found;
}

void BGSoundManager::awake() {
  world().keepOnLoad(object());
  source().setVolume(0.75f);
}

void BGSoundManager::PlayAudioClip(std::shared_ptr<const engine::AudioClip> audioClip) {
  engine::AudioSource& s = source();
  // Unconditional: a paused source would otherwise carry on mid-clip instead of restarting.
  s.stop();
  bgAudioSource = &s;
  s.setClip(engine::AudioClipRef(std::move(audioClip)));
  s.setLoop(true);
  s.play();
}

void BGSoundManager::StopPlaying() {
  engine::AudioSource& s = source();
  if (s.isPlaying()) s.stop();
}

void BGSoundManager::ResumeSound() {
  // Plays whatever clip the source already holds; none is chosen here.
  source().play();
}

void BGSoundManager::PauseSound() {
  source().pause();
}

void BGSoundManager::describe(engine::ClassBuilder& c) {
  c.method("StopPlaying", &BGSoundManager::StopPlaying);
  c.method("ResumeSound", &BGSoundManager::ResumeSound);
  c.method("PauseSound", &BGSoundManager::PauseSound);
  c.method("SetVolume", &BGSoundManager::SetVolume);
}
