// Placeholder clip table until the sound layer lands: every request is skipped quietly.
#include "shell/AudioClipManager.h"

AudioClipManager* AudioClipManager::Instance() {
  return nullptr;
}
void AudioClipManager::Play(InGameSounds, float) {}
void AudioClipManager::Play(MenuSounds) {}
void AudioClipManager::Play(int) {}
bool AudioClipManager::canPlay(int) const {
  return false;
}
