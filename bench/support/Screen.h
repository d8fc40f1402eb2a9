// What every drawing benchmark sets up the same way: a quiet run without display or sound card,
// a window with vsync off and its renderer, one timed frame, and the median its report quotes.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/log/Log.h"
#include "engine/render/FrameData.h"
#include "engine/render/MeshLibrary.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace bench {

// A caller that names its own drivers (a real display, say) keeps them.
inline void quietOffscreen() {
  engine::log::setConsoleLevel(engine::log::Level::Warning);
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Screen {
  using OptionsFor = std::function<platform::RendererOptions(const platform::Window&)>;

  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::Renderer> renderer;

  // Vsync stays off so that a frame's time is its own work, not the wait for the display.
  // `optionsFor` sees the window first, as the quality to pick depends on its GL.
  bool open(std::string* error, const OptionsFor& optionsFor = {}) {
    platform::WindowOptions wo;
    wo.vsync = false;
    window = platform::Window::create(wo, error);
    if (!window) return false;
    renderer = platform::Renderer::create(
        *window, optionsFor ? optionsFor(*window) : platform::RendererOptions{}, error);
    return renderer != nullptr;
  }

  // Milliseconds, glFinish included: the GPU's work counts, not just the queueing of it.
  double timedFrame(const engine::render::FrameData& frame,
                    const engine::render::MeshLibrary& meshes) {
    return timedFrame(*renderer, frame, meshes);
  }
  // The same with another renderer on this window, for comparing settings frame by frame.
  double timedFrame(platform::Renderer& with, const engine::render::FrameData& frame,
                    const engine::render::MeshLibrary& meshes,
                    const std::function<void()>& after = {}) {
    const auto start = std::chrono::steady_clock::now();
    with.draw(frame, meshes);
    if (after) after();
    window->present();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  }
};

}  // namespace bench
