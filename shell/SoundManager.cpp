// Effect pool: free-member search, growth, the numbered plays and the mute and volume events.
#include "shell/SoundManager.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "shell/SoundSceneWatch.h"

namespace {
// Every play ends in PlayAudioClip(clip, volume), which takes a free member or adds one and runs
// its PlayClip routine on the pool. Numbered plays first turn the number into a clip through
// Clips. Volume and mute go out as static events that enabled members follow, and only the mute is
// also kept here for members made later.
constexpr const char* kMemberPrefix = "AudioSource_";
}

SoundManager* SoundManager::Instance(engine::World& world) {
  // The cache is static and shared by all worlds, so a pool belonging to another world must not be
  // returned.
  if (SoundManager* cached = _instance.get(); cached && &cached->world() == &world) return cached;
  SoundManager* found = world.findComponent<SoundManager>();
  if (!found) found = world.createObject("SoundManager")->addComponent<SoundManager>();
  _instance = found;
  return found;
}

void SoundManager::awake() {
  AudioSources.clear();
  world().keepOnLoad(object());
  world().system<SoundSceneWatch>();
}

void SoundManager::PlayAudioClip(std::shared_ptr<const engine::AudioClip> clip, float volume) {
  if (!clip) return;
  PlaySound* member = nullptr;
  for (const engine::Ref<PlaySound>& m : AudioSources) {
    // A destroyed member leaves an empty reference, which is passed over.
    if (m && !m->isPlayingClip) {
      member = m.get();
      break;
    }
  }
  if (!member) member = CreateAudioSource();
  if (!member) return;
  // Owned by the pool, whose object survives scene loads, so the wait outlives the scene.
  startRoutine(member->PlayClip(std::move(clip), volume));
}

std::shared_ptr<const engine::AudioClip> SoundManager::numbered(int clipNo) {
  // With 3 clips, 0 to 2 are valid. A bad number yields null, which PlayAudioClip drops without
  // taking a member.
  if (clipNo < 0 || clipNo >= static_cast<int>(Clips.size())) {
    engine::log::warning("SoundManager: no clip number " + std::to_string(clipNo) + " (" +
                         std::to_string(Clips.size()) + " clips)");
    return nullptr;
  }
  return world().system<engine::AudioSystem>().resolve(Clips[static_cast<std::size_t>(clipNo)]);
}

void SoundManager::PlayAudioClip(int clipNo) {
  PlayAudioClip(numbered(clipNo), 1.0f);
}

void SoundManager::PlayAudioClip(const engine::Template& customAudioSourcePrefab,
                                 std::shared_ptr<const engine::AudioClip> clip) {
  // Stays set for later growth as well. It does not affect this play if an existing member is
  // free.
  CustomAudioSourcePrefab = customAudioSourcePrefab;
  PlayAudioClip(std::move(clip), 1.0f);
}

void SoundManager::PlayAudioClip(const engine::Template& customAudioSourcePrefab, int clipNo) {
  CustomAudioSourcePrefab = customAudioSourcePrefab;
  PlayAudioClip(numbered(clipNo), 1.0f);
}

PlaySound* SoundManager::CreateAudioSource() {
  engine::SceneObject* member = nullptr;
  if (CustomAudioSourcePrefab) member = world().instantiate(CustomAudioSourcePrefab, &object());
  // Also the fallback when the template gives no object.
  if (!member) member = world().createObject(kMemberPrefix, &object());
  engine::AudioSource* source = member->getComponent<engine::AudioSource>();
  if (!source) source = member->addComponent<engine::AudioSource>();
  PlaySound* play = member->addComponent<PlaySound>();
  // The new member has seen no earlier MuteEvent, so it takes the pool's present state.
  source->setMute(isMute);
  source->setVolume(1.0f);
  AudioSources.emplace_back(play);
  // Counted after the insertion, so the first member is AudioSource_1.
  member->setName(kMemberPrefix + std::to_string(AudioSources.size()));
  return play;
}

void SoundManager::SetVolume(float percent) {
  // 50 percent is raised as 0.5.
  SetVolumeEvent.raise(percent * 0.01f);
}

void SoundManager::IsMute(bool value) {
  isMute = value;
  MuteEvent.raise(value);
}

void SoundManager::StopAllMembers() {
  // Only the sound stops; isPlayingClip stays true until the member's wait ends, so it is not
  // reused before then.
  for (const engine::Ref<PlaySound>& m : AudioSources)
    if (m) m->StopPlaying();
}

void SoundManager::describe(engine::ClassBuilder& c) {
  c.field("CustomAudioSourcePrefab", &SoundManager::CustomAudioSourcePrefab);
  c.field("Clips", &SoundManager::Clips);
  c.field("isMute", &SoundManager::isMute);
  c.method("PlayAudioClip", static_cast<void (SoundManager::*)(int)>(&SoundManager::PlayAudioClip));
  c.method("SetVolume", &SoundManager::SetVolume);
  c.method("StopAllMembers", &SoundManager::StopAllMembers);
}
