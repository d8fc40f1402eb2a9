// The frame step every test steps its worlds by: the game's own fixed headless frame.
#pragma once

#include "engine/core/World.h"

namespace testing_support {

inline constexpr float kFrame = 1.0f / 60.0f;

inline void steps(engine::World& world, int frames) {
  for (int i = 0; i < frames; ++i) world.step(kFrame);
}

}  // namespace testing_support
