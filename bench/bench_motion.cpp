// links: motion fletch_app
// Frame cost of moving targets and scenery as the motion templates build them: vehicles with
// their volumes, swaying balloons, waypoint followers with stops and messages, and tween-driven
// scenery, at one set and at ten sets per scene.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameHost.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneFile.h"

namespace {

// One set of every moving template, laid out the way a busy level would be.
struct Placement {
  const char* use;
  glm::vec3 at;
};
const std::vector<Placement> kSet = {
    {"CarRun", {0, 0, 60}},          {"CarDash", {0, 0, 75}},
    {"PlaneRun", {0, 18, 80}},       {"BannerRun", {0, 22, 85}},
    {"SwayingBalloon", {-4, 6, 35}}, {"SwayingBigBalloon", {6, 8, 45}},
    {"DeerWalk", {-10, 0, 40}},      {"BoatCruise", {0, 0, 95}},
    {"Windmill", {-30, 0, 80}},      {"Boat", {20, 0, 100}},
    {"Buoy", {10, 0, 95}},           {"Duck", {12, 0, 95}},
    {"DriftingCloud", {0, 40, 150}}, {"Pinwheel", {-4, 0, 20}},
};

// The content folder: FLETCH_CONTENT_DIR when set, else the one beside this source tree.
std::filesystem::path contentDir() {
  if (const char* dir = std::getenv("FLETCH_CONTENT_DIR")) return dir;
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "content";
}

std::unique_ptr<engine::World> buildWorld(int sets) {
  engine::log::setConsole(engine::log::Console::Off);
  app::registerAllClasses();
  std::vector<engine::LoadError> errors;
  auto doc = engine::SceneDocument::read(contentDir() / "scenes/common/motion.json", errors);
  auto world = std::make_unique<engine::World>();
  if (!doc || !errors.empty()) {
    for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.toString().c_str());
    return nullptr;
  }
  for (int s = 0; s < sets; ++s)
    for (const Placement& p : kSet) {
      // Each further set stands a little to the side, as ten times the targets would.
      const glm::vec3 at = p.at + glm::vec3(0, 0, 12.0f * static_cast<float>(s));
      world->instantiate(engine::templateOf(doc, p.use), at, glm::quat(1, 0, 0, 0));
    }
  world->step(1 / 60.0f);
  return world;
}

void BM_MovingTargetsFrame(benchmark::State& state) {
  auto world = buildWorld(static_cast<int>(state.range(0)));
  if (!world) {
    state.SkipWithError("the motion templates could not be read");
    return;
  }
  for (auto _ : state) world->step(1 / 60.0f);
  state.counters["templates"] = static_cast<double>(kSet.size() * state.range(0));
}
BENCHMARK(BM_MovingTargetsFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
