// Clip table: identifier to clip, level music by level set, and the hand-off to the effect
// pool or the music source.
#include "shell/AudioClipManager.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "shell/BGSoundManager.h"
#include "shell/LevelNumber.h"
#include "shell/LevelSets.h"
#include "shell/LoopSoundManager.h"
#include "shell/SoundManager.h"

namespace {

// The sound layer's managers outlive scenes, so a live one tells which world is loaded when the
// clip table cache is empty.
engine::World* loadedWorld() {
  if (SoundManager* s = SoundManager::_instance.get()) return &s->world();
  if (BGSoundManager* s = BGSoundManager::_instance.get()) return &s->world();
  if (LoopSoundManager* s = LoopSoundManager::_instance.get()) return &s->world();
  return nullptr;
}

}  // namespace

AudioClipManager* AudioClipManager::Instance() {
  if (AudioClipManager* cached = _instance.get()) return cached;
  if (engine::World* world = loadedWorld()) return Instance(*world);
  return nullptr;
}

AudioClipManager* AudioClipManager::Instance(engine::World& world) {
  if (AudioClipManager* cached = _instance.get(); cached && &cached->world() == &world)
    return cached;
  AudioClipManager* found = world.findComponent<AudioClipManager>();
  if (found) _instance = found;
  return found;
}

void AudioClipManager::awake() {
  // The table arrives with its scene (or with the level's sound object); caching it here lets
  // Instance() find it before anything else of the sound layer exists.
  if (!_instance) _instance = this;
}

InGameSounds AudioClipManager::musicSlot(int level) {
  switch (LevelSets::music(level)) {
    case LevelSets::Music::Sea:
      return InGameSounds::SeaTheme;
    case LevelSets::Music::Forest:
      return InGameSounds::ForestTheme;
    case LevelSets::Music::City:
      return InGameSounds::CityTheme;
    case LevelSets::Music::None:
      break;
  }
  return InGameSounds::PlayBG;
}

std::shared_ptr<const engine::AudioClip> AudioClipManager::clipAt(int index) const {
  if (index < 0 || index >= static_cast<int>(Sounds.size())) return nullptr;
  const engine::AudioClipRef& slot = Sounds[static_cast<std::size_t>(index)];
  if (slot.clip || slot.name.empty()) return slot.clip;
  // The library loads each name once and warns once about one it cannot find.
  return world().system<engine::AudioSystem>().clip(slot.name);
}

bool AudioClipManager::canPlay(int index) const {
  return clipAt(index) != nullptr;
}

void AudioClipManager::playMusic(int slot) {
  if (!canPlay(slot)) return;
  BGSoundManager::Instance(world())->PlayAudioClip(clipAt(slot));
}

void AudioClipManager::playEffect(int slot, float volume) {
  if (!canPlay(slot)) return;
  SoundManager::Instance(world())->PlayAudioClip(clipAt(slot), volume);
}

void AudioClipManager::Play(InGameSounds soundIndex, float volume) {
  // Music ignores the volume: the music source keeps its own.
  if (soundIndex == InGameSounds::BG)
    playMusic(static_cast<int>(musicSlot(LevelNumber::current())));
  else
    playEffect(static_cast<int>(soundIndex), volume);
}

void AudioClipManager::Play(MenuSounds menuSound) {
  Play(static_cast<int>(menuSound));
}

void AudioClipManager::Play(int soundIndex) {
  if (soundIndex == 0)
    playMusic(0);
  else
    playEffect(soundIndex, 1.0f);
}

engine::Routine AudioClipManager::PlaywithDelay(int soundIndex) {
  co_await engine::nextFrame();
  if (std::shared_ptr<const engine::AudioClip> clip = clipAt(soundIndex))
    SoundManager::Instance(world())->PlayAudioClip(std::move(clip), 0.5f);
}

engine::Routine AudioClipManager::BGvolumeChanger(float waitTime) {
  co_await engine::waitSeconds(waitTime);
  BGSoundManager::Instance(world())->SetVolume(100.0f);
}

void AudioClipManager::describe(engine::ClassBuilder& c) {
  c.field("Sounds", &AudioClipManager::Sounds);
  c.method("Play", static_cast<void (AudioClipManager::*)(int)>(&AudioClipManager::Play));
}
