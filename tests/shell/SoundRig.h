// A bare world with the silent backend and clips made in memory, so the sound layer's timing
// can be checked frame by frame without any scene file.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/GameHost.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/CachedPrefs.h"
#include "engine/prefs/Prefs.h"
#include "shell/AudioClipManager.h"
#include "tests/harness/GameHarness.h"

namespace shell_test {

using testing_support::kFrame;

// Keep lengths exact in float (0.25 s, 0.5 s) so the expected frame counts are exact too.

inline std::shared_ptr<const engine::AudioClip> clipOf(std::string name, double seconds,
                                                       int rate = 24000) {
  const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
  return std::make_shared<const engine::AudioClip>(std::move(name), rate, 1,
                                                   std::vector<std::int16_t>(frames, 900));
}

struct SoundRig {
  engine::log::Capture log;
  engine::World world;
  engine::AudioSystem& audio = world.system<engine::AudioSystem>();

  SoundRig() {
    app::registerAllClasses();
    testing_support::resetGameStatics();
    engine::setPrefs(std::make_unique<engine::MemoryPrefs>());
  }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.step(kFrame);
  }

  // A clip table object; each slot holds a clip named after its slot number unless the caller
  // says otherwise (an empty name leaves the slot empty).
  AudioClipManager* table(const std::vector<std::string>& names, double seconds = 0.5) {
    auto* acm = world.createObject("Sound")->addComponent<AudioClipManager>();
    for (const std::string& n : names)
      acm->Sounds.push_back(n.empty() ? engine::AudioClipRef()
                                      : engine::AudioClipRef(clipOf(n, seconds)));
    return acm;
  }
  // A level-style table: 31 slots named after their InGameSounds number ("s0".."s30").
  AudioClipManager* levelTable(double seconds = 0.5, int slots = 31) {
    std::vector<std::string> names;
    for (int i = 0; i < slots; ++i) names.push_back("s" + std::to_string(i));
    return table(names, seconds);
  }
};

}  // namespace shell_test
