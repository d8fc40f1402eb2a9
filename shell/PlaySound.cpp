// Pool member: the one-shot routine and the mute and volume events it follows while enabled.
#include "shell/PlaySound.h"

#include "engine/core/SceneObject.h"
#include "shell/SoundManager.h"

engine::AudioSource* PlaySound::source() const {
  return object().getComponent<engine::AudioSource>();
}

engine::Routine PlaySound::PlayClip(std::shared_ptr<const engine::AudioClip> audioClip,
                                    float volume) {
  // The routine belongs to the pool, not to this member, so the member may be gone when the
  // wait ends.
  const engine::Ref<PlaySound> self(this);
  isPlayingClip = true;
  double length = 0.0;
  if (engine::AudioSource* s = source()) {
    s->setVolume(volume);
    s->playOneShot(audioClip);
  }
  if (audioClip) length = audioClip->length();
  co_await engine::waitSeconds(static_cast<float>(length));
  if (PlaySound* me = self.get()) me->isPlayingClip = false;
}

void PlaySound::StopPlaying() {
  if (engine::AudioSource* s = source()) s->stop();
}

void PlaySound::HandleMuteEvent(bool isMute) {
  if (engine::AudioSource* s = source()) s->setMute(isMute);
}

void PlaySound::HandleSetVolumeEvent(float percent) {
  if (engine::AudioSource* s = source()) s->setVolume(percent);
}

void PlaySound::onEnable() {
  SoundManager::SetVolumeEvent.add(*this, [this](float v) { HandleSetVolumeEvent(v); });
  SoundManager::MuteEvent.add(*this, [this](bool m) { HandleMuteEvent(m); });
}

void PlaySound::onDisable() {
  leaveEvents();
}

void PlaySound::onDestroy() {
  leaveEvents();
}

void PlaySound::leaveEvents() {
  SoundManager::SetVolumeEvent.remove(*this);
  SoundManager::MuteEvent.remove(*this);
}

void PlaySound::describe(engine::ClassBuilder& c) {
  c.field("isPlayingClip", &PlaySound::isPlayingClip);
  c.method("StopPlaying", &PlaySound::StopPlaying);
}
