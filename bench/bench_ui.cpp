// links: fletch_app platform_render engine_view engine_log
// What the UI skin costs a frame: forest level 1 with a page open (help, objective board,
// pause, complete), drawn offscreen at 1280x720 as the game draws it, against the same frame with
// every skinned shape drawn as the plain rectangle pages used before the skin, the two alternating
// frame by frame. One run, both medians and their ratio (the skin's budget is 1.10). Then what the
// complete page's 3D archer costs at the quality the game picks for this renderer (its figure is
// smoothed like the level): the page against the same page without its figure, alternating.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

#include "app/Content.h"
#include "app/GameHost.h"
#include "app/ScreenFit.h"
#include "bench/support/Screen.h"
#include "engine/input/Pointer.h"
#include "engine/view/FrameCollector.h"
#include "platform/render/Quality.h"

namespace {

using engine::render::FrameData;

struct PageFrames {
  FrameData skinned, flat;
};

// The page with its 3D views left out: what the figures add to a frame.
FrameData withoutViews(FrameData frame) {
  std::erase_if(frame.ui, [](const engine::render::UiDraw& item) {
    return std::holds_alternative<engine::render::UiView>(item);
  });
  return frame;
}

// Every shape of the skin drawn as its bare rectangle: the page as it cost before the skin.
FrameData withoutSkin(FrameData frame) {
  for (auto& item : frame.ui)
    if (auto* image = std::get_if<engine::render::UiImage>(&item)) image->shape = {};
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::quietOffscreen();

  bench::Screen screen;
  std::string error;
  if (!screen.open(&error)) {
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
  app::fitScreen(world, glm::vec2(screen.window->drawableSize()));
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
  // The two forms of a page alternate frame by frame, so a busy machine slows both alike.
  for (auto& [name, f] : pages) {
    benchmark::RegisterBenchmark(("page/" + name).c_str(),
                                 [&, &name = name, &f = f](benchmark::State& state) {
                                   auto& skinned = samples[name + " skinned"];
                                   auto& flat = samples[name + " flat"];
                                   for (auto _ : state) {
                                     skinned.push_back(screen.timedFrame(f.skinned, meshes));
                                     flat.push_back(screen.timedFrame(f.flat, meshes));
                                   }
                                   state.counters["ui_quads"] = screen.renderer->stats().uiQuads;
                                   state.counters["skinned_ms"] = bench::median(skinned);
                                   state.counters["flat_ms"] = bench::median(flat);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  // The game's own quality for this renderer, for the figure alone: the skin pairs above keep
  // the plain drawing their earlier figures were taken at.
  const std::string gl = screen.window->glDescription();
  const platform::Quality gameQuality =
      platform::qualityOf(platform::autoQualityFor(gl), platform::isSoftwareRenderer(gl));
  const FrameData figurePage = pages["complete"].skinned;
  const FrameData noFigure = withoutViews(figurePage);
  std::vector<double> withFigure, withoutFigure;
  benchmark::RegisterBenchmark("page/complete figure",
                               [&](benchmark::State& state) {
                                 const platform::Quality before = screen.renderer->quality();
                                 screen.renderer->setQuality(gameQuality);
                                 for (auto _ : state) {
                                   withFigure.push_back(screen.timedFrame(figurePage, meshes));
                                   withoutFigure.push_back(screen.timedFrame(noFigure, meshes));
                                 }
                                 screen.renderer->setQuality(before);
                                 state.counters["figure_ms"] = bench::median(withFigure);
                                 state.counters["no_figure_ms"] = bench::median(withoutFigure);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(data);

  std::printf("\nUI skin report: 1280x720 offscreen, %s, %dx MSAA\n",
              screen.window->glDescription().c_str(), screen.window->samples());
  for (const auto& [name, f] : pages) {
    const double skinned = bench::median(samples[name + " skinned"]);
    const double flat = bench::median(samples[name + " flat"]);
    if (skinned <= 0 || flat <= 0) continue;  // filtered out
    std::printf("  %-16s skinned %7.3f ms  flat %7.3f ms  skinned/flat %5.3f\n", name.c_str(),
                skinned, flat, skinned / flat);
  }
  const double figure = bench::median(withFigure), bare = bench::median(withoutFigure);
  if (figure > 0 && bare > 0)
    std::printf(
        "  complete, anti-aliasing %s: with its archer %7.3f ms  without %7.3f ms  "
        "with/without %5.3f\n",
        platform::describeAntiAliasing(gameQuality).c_str(), figure, bare, figure / bare);
  return 0;
}
