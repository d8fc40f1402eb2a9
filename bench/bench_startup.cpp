// links: fletch_app platform_render engine_view engine_log
// Start to the first menu frame in a window (offscreen), with the chain's fixed waits left out
// (the logo's 1.5 s, the intro's 3 s, the loading bar's 3 s): the window and renderer, the game
// host and the start-up scene, then each scene of the chain opened and its first frame drawn.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <GLES3/gl3.h>

#include "app/Content.h"
#include "app/GameHost.h"
#include "app/ScreenFit.h"
#include "bench/support/Screen.h"
#include "engine/view/FrameCollector.h"

namespace {

using Clock = std::chrono::steady_clock;

void startToMenu(benchmark::State& state) {
  const app::ContentDirs dirs = app::findContent(std::nullopt);
  for (auto _ : state) {
    // A fresh store each time, as on a first start.
    std::string data = (std::filesystem::temp_directory_path() / "fletch-bench-XXXXXX").string();
    if (!::mkdtemp(data.data())) {
      state.SkipWithError("no temporary folder");
      return;
    }
    app::Options options;
    options.dataDir = data;
    const auto t0 = Clock::now();

    auto lap = t0;
    auto phase = [&](const char* name) {
      const auto now = Clock::now();
      state.counters[name] += std::chrono::duration<double, std::milli>(now - lap).count() /
                              static_cast<double>(state.max_iterations);
      lap = now;
    };
    app::GameHost host(options, dirs);
    phase("host_ms");
    bench::Screen screen;
    std::string error;
    if (!screen.open(&error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    phase("window_ms");
    engine::World& world = host.world();
    app::fitScreen(world, glm::vec2(screen.window->drawableSize()));
    engine::render::MeshLibrary meshes;
    engine::FrameCollector collector(meshes);
    engine::render::FrameData frame;
    auto draw = [&] {
      host.step(1.0f / 60.0f);
      collector.collect(world, frame);
      screen.renderer->draw(frame, meshes);
      screen.window->present();
    };
    if (!host.start()) {
      state.SkipWithError("the start-up scene did not open");
      return;
    }
    draw();
    phase("startup_ms");
    // Each scene of the chain as its timer would open it; the step that opens it and the
    // scene's own first frame both count.
    for (const char* next : {"intro", "loading", "Menu"}) {
      world.requestScene(next);
      host.step(1.0f / 60.0f);
      draw();
      glFinish();
      phase(next);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (world.sceneName() != "Menu") {
      state.SkipWithError("the menu did not open");
      return;
    }
    state.SetIterationTime(ms / 1000.0);
    std::filesystem::remove_all(data);
  }
}
BENCHMARK(startToMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::quietOffscreen();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
