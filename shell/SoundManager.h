// The effect pool for the whole run: one-shot sounds go to the first free member, a new member
// is made only when all are busy, and the pool survives every scene load.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClipRef.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "shell/PlaySound.h"
#include "shell/SoundEvent.h"

namespace engine {
class World;
}

class SoundManager : public engine::Component {
 public:
  // Members are instantiated from this template when it is set.
  engine::Template CustomAudioSourcePrefab;
  // For the numbered plays.
  std::vector<engine::AudioClipRef> Clips;
  // In creation order; the free-member search walks from the first, so older ones are reused.
  std::vector<engine::Ref<PlaySound>> AudioSources;
  bool isMute = false;

  static inline engine::Ref<SoundManager> _instance;
  // Volume 0..1 and mute for every enabled member.
  static inline SoundEvent<float> SetVolumeEvent;
  static inline SoundEvent<bool> MuteEvent;

  // The pool of that world: cached, else the one in its scene, else a new "SoundManager".
  static SoundManager* Instance(engine::World& world);

  void PlayAudioClip(std::shared_ptr<const engine::AudioClip> clip, float volume);
  void PlayAudioClip(int clipNo);
  void PlayAudioClip(const engine::Template& customAudioSourcePrefab,
                     std::shared_ptr<const engine::AudioClip> clip);
  void PlayAudioClip(const engine::Template& customAudioSourcePrefab, int clipNo);
  PlaySound* CreateAudioSource();
  void SetVolume(float percent);
  bool IsMute() const { return isMute; }
  void IsMute(bool value);

  // Cuts off every member's sound; the scene watch calls it after each scene load.
  void StopAllMembers();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;

 private:
  std::shared_ptr<const engine::AudioClip> numbered(int clipNo);
};
