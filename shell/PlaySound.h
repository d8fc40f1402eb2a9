// One member of the effect pool: the audio source beside it plays one clip at a time, and
// isPlayingClip tells the pool whether the member is still taken.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/time/Routine.h"

class PlaySound : public engine::Component {
 public:
  bool isPlayingClip = false;

  // Plays the clip once at that volume and keeps the member taken for the clip's length on
  // scaled game time (the pause page holds the wait, so a paused effect keeps its member).
  engine::Routine PlayClip(std::shared_ptr<const engine::AudioClip> audioClip, float volume);
  void StopPlaying();
  void HandleMuteEvent(bool isMute);
  // Already 0..1: the pool scales the percentage before raising the event.
  void HandleSetVolumeEvent(float percent);

  engine::AudioSource* source() const;

  static void describe(engine::ClassBuilder& c);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void leaveEvents();
};
