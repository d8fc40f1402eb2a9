// links: fletch_app platform_render engine_view engine_log
// What the UI skin costs a frame: forest level 1 with a page open (help, objective board,
// pause, complete), drawn offscreen at 1280x720 as the game draws it, against the same frame with
// every skinned shape drawn as the plain rectangle pages used before the skin, the two alternating
// frame by frame. One run, both medians and their ratio (the skin's budget is 1.10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <GLES3/gl3.h>
#include <unistd.h>

#include "app/Content.h"
#include "app/GameHost.h"
#include "engine/input/Pointer.h"
#include "engine/log/Log.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"
#include "engine/view/FrameCollector.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace {

using engine::render::FrameData;

struct PageFrames {
  FrameData skinned, flat;
};

// Every shape of the skin drawn as its bare rectangle: the page as it cost before the skin.
FrameData withoutSkin(FrameData frame) {
  for (auto& item : frame.ui)
    if (auto* image = std::get_if<engine::render::UiImage>(&item)) image->shape = {};
  return frame;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  engine::log::setConsoleLevel(engine::log::Level::Warning);
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);

  platform::WindowOptions wo;
  wo.vsync = false;
  std::string error;
  auto window = platform::Window::create(wo, &error);
  auto renderer = window ? platform::Renderer::create(*window, {}, &error) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "bench_ui: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("fletch-bench-ui-" + std::to_string(::getpid()));
  app::Options options;
  options.dataDir = data.string();
  options.scene = "level1";
  options.level = 1;
  app::GameHost host(options, app::findContent(std::nullopt));
  engine::World& world = host.world();
  const glm::ivec2 px = window->drawableSize();
  world.system<engine::ui::UiSystem>().setScreenSize(glm::vec2(px));
  world.system<engine::CameraSystem>().setScreen({float(px.x), float(px.y)});
  if (!host.start()) {
    std::fprintf(stderr, "bench_ui: level1 did not open\n");
    return 1;
  }
  engine::render::MeshLibrary meshes;
  engine::FrameCollector collector(meshes);
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) host.step(1.0f / 60.0f);
  };
  auto tap = [&] {
    auto& pointer = world.system<engine::Pointer>();
    pointer.pushDown(pointer.fromReference({640, 300}));
    pointer.pushUp(pointer.fromReference({640, 300}));
  };
  // A page as the player sees it once its entry has settled, over the level behind it.
  auto page = [&](const char* object, const char* method) {
    if (object) world.find(object)->sendMessage(method);
    run(150);
    PageFrames f;
    collector.collect(world, f.skinned);
    f.flat = withoutSkin(f.skinned);
    return f;
  };
  std::map<std::string, PageFrames> pages;
  pages["help"] = page(nullptr, nullptr);
  tap();
  pages["objective board"] = page(nullptr, nullptr);
  tap();
  run(60);
  pages["pause"] = page("/Canvas", "OnPauseClick");
  world.find("/Canvas")->sendMessage("OnpauseExit");
  run(60);
  pages["complete"] = page("/Canvas", "ShowComplete");

  std::map<std::string, std::vector<double>> samples;  // milliseconds per frame
  auto drawOnce = [&](const FrameData& f) {
    const auto start = std::chrono::steady_clock::now();
    renderer->draw(f, meshes);
    window->present();
    glFinish();  // the GPU's work, not just its queueing
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  // The two forms of a page alternate frame by frame, so a busy machine slows both alike.
  for (auto& [name, f] : pages) {
    benchmark::RegisterBenchmark(("page/" + name).c_str(),
                                 [&, &name = name, &f = f](benchmark::State& state) {
                                   auto& skinned = samples[name + " skinned"];
                                   auto& flat = samples[name + " flat"];
                                   for (auto _ : state) {
                                     skinned.push_back(drawOnce(f.skinned));
                                     flat.push_back(drawOnce(f.flat));
                                   }
                                   state.counters["ui_quads"] = renderer->stats().uiQuads;
                                   state.counters["skinned_ms"] = median(skinned);
                                   state.counters["flat_ms"] = median(flat);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(data);

  std::printf("\nUI skin report: 1280x720 offscreen, %s, %dx MSAA\n",
              window->glDescription().c_str(), window->samples());
  for (const auto& [name, f] : pages) {
    const double skinned = median(samples[name + " skinned"]);
    const double flat = median(samples[name + " flat"]);
    if (skinned <= 0 || flat <= 0) continue;  // filtered out
    std::printf("  %-16s skinned %7.3f ms  flat %7.3f ms  skinned/flat %5.3f\n", name.c_str(),
                skinned, flat, skinned / flat);
  }
  return 0;
}
