// The class names scene files use for the sound layer's components.
#include "shell/Register.h"

#include "engine/core/Reflect.h"
#include "shell/AudioClipManager.h"
#include "shell/BGSoundManager.h"
#include "shell/LoopSoundManager.h"
#include "shell/PlaySound.h"
#include "shell/SoundManager.h"

void registerShellClasses() {
  auto& r = engine::ClassRegistry::instance();
  r.add<AudioClipManager>("AudioClipManager");
  r.add<SoundManager>("SoundManager");
  r.add<PlaySound>("PlaySound");
  r.add<BGSoundManager>("BGSoundManager");
  r.add<LoopSoundManager>("LoopSoundManager");
}
