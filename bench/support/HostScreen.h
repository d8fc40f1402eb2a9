// For benchmarks that run the game host in a bench window: the world's UI and camera are told the
// window's drawable size, as the app does on start, so pages and views lay out as in the game.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"
#include "platform/render/Window.h"

namespace bench {

inline void fitWorldTo(engine::World& world, const platform::Window& window) {
  const glm::ivec2 px = window.drawableSize();
  world.system<engine::ui::UiSystem>().setScreenSize(glm::vec2(px));
  world.system<engine::CameraSystem>().setScreen(
      {static_cast<float>(px.x), static_cast<float>(px.y)});
}

}  // namespace bench
