// Windowed runs: the SDL window and the renderer, input from mouse, touch and keyboard, frames
// paced to 60 per second (fixed 1/60 s steps when a frame count is given, for screenshots).
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/GameHost.h"
#include "app/Run.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"
#include "engine/view/FrameCollector.h"
#include "platform/input/SdlPointer.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace app {

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

void applySize(engine::World& world, const platform::Window& window) {
  const glm::ivec2 px = window.drawableSize();
  world.system<engine::ui::UiSystem>().setScreenSize(glm::vec2(px));
  world.system<engine::CameraSystem>().setScreen(
      {static_cast<float>(px.x), static_cast<float>(px.y)});
}

// A problem the player has to know about, shown over the game for its first seconds.
void addNotice(engine::render::FrameData& frame, const std::string& text) {
  engine::render::UiImage band;
  band.rect = {0, 660, 1280, 60};
  band.color = {0.55f, 0.1f, 0.1f, 0.9f};
  frame.ui.push_back(band);
  engine::render::UiText t;
  t.rect = {20, 660, 1240, 60};
  t.text = text;
  t.fontSize = 18;
  t.color = {1, 1, 1, 1};
  frame.ui.push_back(t);
}

}  // namespace

int runWindowed(const Options& options, const ContentDirs& dirs) {
  std::string error;
  // The host first: its settings choose the window's quality.
  GameHost host(options, dirs);
  const platform::Settings& settings = host.settings();
  platform::WindowOptions wo;
  wo.msaaSamples = settings.integer("graphics.msaaSamples", wo.msaaSamples, 0, 16);
  wo.vsync = settings.flag("graphics.vsync", wo.vsync);
  auto window = platform::Window::create(wo, &error);
  if (!window) {
    std::fprintf(stderr,
                 "fletch: cannot open a window with OpenGL ES 3.0: %s\n"
                 "fletch: to play without a window, run: fletch --headless\n",
                 error.c_str());
    return 3;
  }
  platform::RendererOptions ro;
  ro.maxTextureSize = settings.integer("graphics.maxTextureSize", ro.maxTextureSize, 0, 1 << 16);
  auto renderer = platform::Renderer::create(*window, ro, &error);
  if (!renderer) {
    std::fprintf(stderr,
                 "fletch: the renderer could not start: %s\n"
                 "fletch: to play without a window, run: fletch --headless\n",
                 error.c_str());
    return 3;
  }
  engine::log::info("window: " + window->glDescription() + " via " + window->videoDriver());

  engine::World& world = host.world();
  world.system<engine::AudioSystem>().openDevice();
  platform::SdlPointer sdlPointer(world.system<engine::Pointer>());
  sdlPointer.follow(window->sdlWindow());
  applySize(world, *window);
  if (!host.startupProblem().empty()) engine::log::error(host.startupProblem());
  if (!host.start()) return 1;

  engine::render::MeshLibrary meshes;
  engine::FrameCollector collector(meshes);
  engine::render::FrameData frame;
  const bool fixedSteps = options.frames.has_value();
  const int frameLimit = options.frames.value_or(-1);
  bool textInput = false;
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  int frameCount = 0;

  for (bool running = true; running;) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      if (ev.type == SDL_QUIT) running = false;
      if (ev.type == SDL_WINDOWEVENT) {
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) applySize(world, *window);
        if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) world.setAppPaused(true);
        if (ev.window.event == SDL_WINDOWEVENT_RESTORED) world.setAppPaused(false);
      }
      if (ev.type == SDL_APP_WILLENTERBACKGROUND) world.setAppPaused(true);
      if (ev.type == SDL_APP_DIDENTERFOREGROUND) world.setAppPaused(false);
      auto& ui = world.system<engine::ui::UiSystem>();
      if (ev.type == SDL_TEXTINPUT) ui.typeText(ev.text.text);
      if (ev.type == SDL_KEYDOWN && ui.wantsTextInput()) {
        if (ev.key.keysym.sym == SDLK_BACKSPACE) ui.backspace();
        if (ev.key.keysym.sym == SDLK_RETURN) ui.enter();
      }
      sdlPointer.handle(ev);
    }
    auto& ui = world.system<engine::ui::UiSystem>();
    if (ui.wantsTextInput() != textInput) {
      textInput = ui.wantsTextInput();
      textInput ? SDL_StartTextInput() : SDL_StopTextInput();
    }

    const auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    // A stall (a dragged window, a breakpoint) must not fling the game forward.
    if (fixedSteps || dt > 0.1) dt = kFrameSeconds;
    host.step(static_cast<float>(dt));
    if (world.quitRequested()) running = false;

    collector.collect(world, frame);
    if (!host.startupProblem().empty() && world.time().unscaledTime < 12.0)
      addNotice(frame, host.startupProblem());
    renderer->draw(frame, meshes);
    ++frameCount;
    if (frameLimit >= 0 && frameCount >= frameLimit) {
      if (options.screenshot) {
        if (!renderer->savePng(*options.screenshot, &error)) {
          std::fprintf(stderr, "fletch: screenshot not written: %s\n", error.c_str());
          return 1;
        }
        engine::log::info("screenshot written to " + *options.screenshot);
      }
      running = false;
    }
    window->present();
    // Vsync normally paces us; this keeps 60 per second where it is off (offscreen, some drivers).
    const auto spent = Clock::now() - now;
    const auto target = std::chrono::duration<double>(kFrameSeconds);
    if (!fixedSteps && spent < target) std::this_thread::sleep_for(target - spent);
  }
  return 0;
}

}  // namespace app
