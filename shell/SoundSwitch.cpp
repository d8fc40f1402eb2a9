// Global volume on and off.
#include "shell/SoundSwitch.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "shell/AudioClipManager.h"

namespace shell {

// The label is read from the listener volume each time, so no separate flag can drift from it.
// Without an audio system the volume counts as 1.
std::string soundLabel(const engine::World& world) {
  const auto* audio = world.findSystem<engine::AudioSystem>();
  const float volume = audio ? audio->listenerVolume() : 1.0f;
  return volume != 0.0f ? "Sound on" : "Sound off";
}

std::string toggleSound(engine::World& world) {
  auto& audio = world.system<engine::AudioSystem>();
  // Any volume but 0 counts as on: 0.5 goes to 0, and the next flip gives 1, not 0.5.
  audio.setListenerVolume(audio.listenerVolume() != 0.0f ? 0.0f : 1.0f);
  return soundLabel(world);
}

}  // namespace shell

namespace shell {
void menuClick(engine::World& world) {
  if (AudioClipManager* sound = AudioClipManager::Instance(world)) sound->Play(MenuSounds::Button);
}
}  // namespace shell
