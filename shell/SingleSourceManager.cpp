// The shared source handling of the music and loop managers.
#include "shell/SingleSourceManager.h"

#include "engine/core/SceneObject.h"

// Callers that change the source create it when missing, while the const lookup adds nothing and
// may return null.
engine::AudioSource& SingleSourceManager::source() {
  if (auto* s = object().getComponent<engine::AudioSource>()) return *s;
  return *object().addComponent<engine::AudioSource>();
}

const engine::AudioSource* SingleSourceManager::source() const {
  return object().getComponent<engine::AudioSource>();
}

void SingleSourceManager::SetVolume(float percent) {
  // Percent to the source's scale: 50 becomes 0.5.
  source().setVolume(percent / 100.0f);
}

bool SingleSourceManager::IsMute() const {
  const engine::AudioSource* s = source();
  // With no source yet, the answer is not muted.
  return s && s->mute();
}

void SingleSourceManager::IsMute(bool value) {
  source().setMute(value);
}
