// The world told the size of the screen it draws to: a window's drawable size, or the size a
// headless run or a benchmark chose. Pages lay out and cameras aim the same way in each.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"

namespace app {

inline void fitScreen(engine::World& world, glm::vec2 pixels) {
  world.system<engine::ui::UiSystem>().setScreenSize(pixels);
  world.system<engine::CameraSystem>().setScreen({pixels.x, pixels.y});
}

}  // namespace app
