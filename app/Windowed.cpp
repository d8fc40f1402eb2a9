// Windowed runs: the SDL window and the renderer, input from mouse, touch, keyboard and
// gamepads, frames paced to 60 per second (fixed 1/60 s steps when a frame count is given, for
// screenshots); a replay's frames paced by their recorded steps at the chosen speed.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "app/FrameStats.h"
#include "app/GameHost.h"
#include "app/LiveInput.h"
#include "app/ProblemReport.h"
#include "app/Run.h"
#include "app/WindowState.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Pointer.h"
#include "engine/log/Log.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/FrameCollector.h"
#include "platform/render/Quality.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/runtime/Runtime.h"

namespace app {

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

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

// Mesa compiles every shader variant on first use; its disk cache turns that into a file read on
// every later start. Ours lives under the XDG cache dir, unless the player chose a place.
void useShaderCache() {
  if (std::getenv("MESA_SHADER_CACHE_DIR")) return;
  std::filesystem::path dir;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && std::filesystem::path(xdg).is_absolute()) {
    dir = xdg;
  } else if (home && *home) {
    dir = std::filesystem::path(home) / ".cache";
  } else {
    return;  // nowhere to keep it: Mesa decides on its own
  }
  dir /= "fletch/shaders";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return;  // a read-only home: compile as before
  setenv("MESA_SHADER_CACHE_DIR", dir.c_str(), 0);
}

// The quality level of the settings ("auto": this platform's measured choice, else the one for
// the renderer found), then any of its parts the settings name on their own.
platform::Quality chooseQuality(const platform::Settings& settings, const std::string& renderer,
                                const std::string& platformChoice,
                                const std::optional<std::string>& fromCommandLine) {
  using platform::QualityLevel;
  const std::string named =
      fromCommandLine ? *fromCommandLine : settings.text("graphics.quality", "auto");
  std::optional<QualityLevel> level = platform::qualityLevelNamed(named);
  if (!level && named != "auto") {
    engine::log::warning("settings: graphics.quality \"" + named +
                         "\" is none of auto, fastest, low, medium, high; using auto");
  }
  if (!level) level = platform::qualityLevelNamed(platformChoice);
  if (!level) level = platform::autoQualityFor(renderer);
  platform::Quality q = platform::qualityOf(*level, platform::isSoftwareRenderer(renderer));
  if (settings.has("graphics.msaaSamples")) {
    q.msaaSamples = settings.integer("graphics.msaaSamples", q.msaaSamples, 0, 16);
    q.antiAliasing = q.msaaSamples > 0 ? platform::AntiAliasing::Msaa : platform::AntiAliasing::Off;
  }
  if (settings.flag("graphics.edgeFilter", false)) {
    q.antiAliasing = platform::AntiAliasing::EdgeFilter;
    q.msaaSamples = 0;
  }
  if (settings.has("graphics.renderScale")) {
    q.renderScale = float(settings.number("graphics.renderScale", double(q.renderScale)));
    if (!(q.renderScale >= 0.25f && q.renderScale <= 1.0f)) {
      engine::log::warning("settings: graphics.renderScale must lie between 0.25 and 1");
    }
  }
  return platform::sanitized(q);
}

// The command line's size, else the settings' (a bad one is warned about and left out, so a
// typo in a settings file still opens the game at its default size).
std::optional<WindowSize> chooseWindowSize(const platform::Settings& settings,
                                           const std::optional<WindowSize>& fromCommandLine) {
  if (fromCommandLine) return fromCommandLine;
  if (!settings.has("graphics.windowSize")) return std::nullopt;
  const std::string text = settings.text("graphics.windowSize", "");
  std::string error;
  std::optional<WindowSize> size = parseWindowSize(text, error);
  if (!size) engine::log::warning("settings: graphics.windowSize: " + error + "; using 1280x720");
  return size;
}

// What a frame shows, for `--stats`: the bow being drawn (the pointer held), a page over the
// level (a tap at the middle of the screen would reach an element), or the level in play. The
// three cost the renderer differently, and a level's median mixes them by how long each lasts.
const char* frameKind(engine::World& world) {
  if (world.system<engine::Pointer>().held()) return "aiming";
  auto& ui = world.system<engine::ui::UiSystem>();
  return ui.hitTest(ui.screenSize() * 0.5f).object ? "page" : "play";
}

// Everything a windowed run keeps between frames. It lives on the heap and is owned by the frame
// loop, because in a browser the loop outlives runWindowed().
struct WindowedRun {
  WindowedRun(const Options& o, const ContentDirs& dirs, const ReplayPlan* replay)
      : options(o), host(o, dirs, replay) {}

  // One frame: events, a world step, drawing. False when the run is over.
  bool frame();
  void toggleFullscreen();

  Options options;
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::Renderer> renderer;
  GameHost host;
  std::unique_ptr<LiveInput> input;
  engine::record::RingSink* ring = nullptr;  // owned by the host's tape
  std::unique_ptr<ProblemReport> report;
  WindowState windowState;
  bool remembers = false;  // a real window, not a replay's or an offscreen one
  engine::render::MeshLibrary meshes;
  engine::FrameCollector collector{meshes};
  engine::render::FrameData frameData;
  bool textInput = false;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  int frameCount = 0;
  int exitCode = 0;
  FrameStats stats;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

void WindowedRun::toggleFullscreen() {
  windowState.fullscreen = !windowState.fullscreen;
  SDL_SetWindowFullscreen(window->sdlWindow(),
                          windowState.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  engine::log::info(std::string("window: fullscreen ") + (windowState.fullscreen ? "on" : "off"));
  if (remembers) saveWindowState(windowState);
}

bool WindowedRun::frame() {
  const auto frameStart = std::chrono::steady_clock::now();
  engine::World& world = host.world();
  const bool replaying = host.tape() && host.tape()->replaying();
  bool running = true;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    if (ev.type == SDL_QUIT) running = false;
    // The window's own keys, never the game's: F11 and Alt+Enter.
    if (ev.type == SDL_KEYDOWN && !ev.key.repeat &&
        (ev.key.keysym.sym == SDLK_F11 ||
         ((ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER) &&
          (ev.key.keysym.mod & KMOD_ALT)))) {
      toggleFullscreen();
      continue;
    }
    if (remembers && ev.type == SDL_WINDOWEVENT &&
        ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !windowState.fullscreen) {
      windowState.width = ev.window.data1;
      windowState.height = ev.window.data2;
      windowState.sizeChanged = true;
    }
    // A replay plays what was recorded; the player only watches (and may close the window).
    if (!replaying) input->handle(ev);
  }
  auto& ui = world.system<engine::ui::UiSystem>();
  if (ui.wantsTextInput() != textInput) {
    textInput = ui.wantsTextInput();
    textInput ? SDL_StartTextInput() : SDL_StopTextInput();
  }

  const bool fixedSteps = options.frames.has_value();
  const auto now = std::chrono::steady_clock::now();
  double dt = std::chrono::duration<double>(now - last).count();
  last = now;
  // A stall (a dragged window, a breakpoint) must not fling the game forward.
  if (fixedSteps || dt > 0.1) dt = kFrameSeconds;
  if (replaying && host.tape()->replayOver()) running = false;
  if (running) host.step(static_cast<float>(dt));
  if (world.quitRequested()) running = false;

  collector.collect(world, frameData);
  if (!host.startupProblem().empty() && world.time().unscaledTime < 12.0)
    addNotice(frameData, host.startupProblem());
  renderer->draw(frameData, meshes);
  ++frameCount;
  if (options.frames && frameCount >= *options.frames) {
    if (options.screenshot) {
      std::string error;
      if (!renderer->savePng(*options.screenshot, &error)) {
        std::fprintf(stderr, "fletch: screenshot not written: %s\n", error.c_str());
        exitCode = 1;
      } else {
        engine::log::info("screenshot written to " + *options.screenshot);
      }
    }
    running = false;
  }
  window->present();
  if (replaying && options.speed > 0) {
    // The recorded step, sped up or slowed down: what the player saw, at the pace asked for.
    const double step = 1.0 / 60.0 / options.speed;
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - frameStart;
    if (spent.count() < step)
      std::this_thread::sleep_for(std::chrono::duration<double>(step - spent.count()));
  }
  if (options.stats) {
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - frameStart;
    stats.add(world.sceneName(), spent.count());
    stats.add(world.sceneName() + " " + frameKind(world), spent.count());
    if (frameCount == 1) {
      const std::chrono::duration<double, std::milli> toFirst =
          std::chrono::steady_clock::now() - started;
      stats.setStartToFirstFrame(toFirst.count());
    }
    if (!running) std::fputs(stats.report().c_str(), stdout);
  }
  if (!running) {
    if (!host.finishTape()) exitCode = 1;
    if (report) report->runEnded();
    if (remembers && windowState.sizeChanged) saveWindowState(windowState);
  }
  return running;
}

}  // namespace

int runWindowed(const Options& options, const ContentDirs& dirs, const ReplayPlan* replay) {
  const auto started = std::chrono::steady_clock::now();
  std::string error;
  // The host first: its settings choose the window's quality, over this platform's defaults.
  auto run = std::make_shared<WindowedRun>(options, dirs, replay);
  run->started = started;
  if (options.record) {
    auto sink = engine::record::FileSink::open(*options.record, error);
    if (!sink) {
      std::fprintf(stderr, "fletch: %s\n", error.c_str());
      return 2;
    }
    run->host.record(std::move(sink));
  } else if (!replay) {
    // Every windowed session is recorded in memory, for the report of a problem it may meet.
    auto ring = std::make_unique<engine::record::RingSink>(ProblemReport::kRecordingBytes);
    run->ring = ring.get();
    run->host.record(std::move(ring));
    run->report = std::make_unique<ProblemReport>(ProblemReport::defaultDir(), *run->ring);
  }
  const platform::Settings& settings = run->host.settings();
  platform::WindowOptions wo = platform::defaultWindowOptions();
  wo.vsync = settings.flag("graphics.vsync", wo.vsync);
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool offscreen =
      driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
  run->remembers = !replay && !offscreen;
  // The settings' word first, then what the window was left at last time.
  const WindowState remembered = run->remembers ? loadWindowState() : WindowState{};
  run->windowState = remembered;
  run->windowState.fullscreen = settings.flag("graphics.fullscreen", remembered.fullscreen);
  std::optional<WindowSize> size = chooseWindowSize(settings, options.size);
  if (!size && remembered.width > 0) size = WindowSize{remembered.width, remembered.height};
  if (replay) {
    // The recorded screen, so the pages lie where they lay.
    for (const engine::InputEvent& e : replay->recording->beforeStart)
      if (e.kind == engine::InputEvent::Kind::Screen)
        size = WindowSize{int(e.value.x), int(e.value.y)};
    run->windowState.fullscreen = false;
  }
  if (size) {
    wo.width = size->width;
    wo.height = size->height;
  }
  useShaderCache();  // before the GL context, which reads it once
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
  ro.quality = chooseQuality(settings, window->glDescription(), wo.autoQuality, options.quality);
  ro.overdrawView = settings.flag("graphics.overdrawView", false);
  auto renderer = platform::Renderer::create(*window, ro, &error);
  if (!renderer) {
    std::fprintf(stderr,
                 "fletch: the renderer could not start: %s\n"
                 "fletch: to play without a window, run: fletch --headless\n",
                 error.c_str());
    return 3;
  }
  engine::log::info("window: " + window->glDescription() + " via " + window->videoDriver());
  // One line that says what a frame costs depends on: the renderer, anti-aliasing and scale.
  {
    const platform::Quality& q = renderer->quality();
    char scale[16];
    std::snprintf(scale, sizeof scale, "%.2f", double(q.renderScale));
    engine::log::info("graphics: renderer " + window->glDescription() + ", anti-aliasing " +
                      platform::describeAntiAliasing(q) + ", render scale " + scale);
  }

  run->window = std::move(window);
  run->renderer = std::move(renderer);
  engine::World& world = run->host.world();
  world.system<engine::AudioSystem>().openDevice();
  if (run->windowState.fullscreen)
    SDL_SetWindowFullscreen(run->window->sdlWindow(), SDL_WINDOW_FULLSCREEN_DESKTOP);
  run->input = std::make_unique<LiveInput>(run->host, run->window->sdlWindow());
  if (!replay) {
    // An offscreen window (tests, screenshots) has no player to hold a gamepad.
    if (!offscreen) run->input->controls().openControllers();
    run->input->sendScreenSize();
  }
  if (!run->host.startupProblem().empty()) engine::log::error(run->host.startupProblem());
  if (!run->host.start()) return 1;

  platform::runFrameLoop([run] { return run->frame(); }, !options.frames.has_value() && !replay);
  return run->exitCode;
}

}  // namespace app
