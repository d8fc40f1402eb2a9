// links: fletch_app
// Frame cost of every forest and city level, headless, as the game runs it, to find the busiest;
// then that level alone, and with ten times its moving targets and scenery (nine more copies of
// each of its moving templates).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/GameHost.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneFile.h"

namespace {

constexpr int kLevels = 13;
constexpr int kCityLevels = 8;
// The busiest for the simulation, as BM_Level and BM_CityLevel measure them all (medians of
// five runs on two pinned cores, 2027-01-04): the rush hour of level 12 (7.2 us), ahead of the
// road of 7 (6.5), the bay of 13 (6.1) and the busiest city level, 5 (6.2).
constexpr int kBusiestLevel = 12;
// The moving templates that level places, with the spot each extra copy starts from.
const struct {
  const char* use;
  glm::vec3 at;
} kMoving[] = {{"CarDash", {-3.5f, 0, 32}}, {"MovingCar", {40, 0, 0}}, {"CarRun", {-3.5f, 0, 60}}};

std::filesystem::path contentDir() {
  if (const char* dir = std::getenv("FLETCH_CONTENT_DIR")) return dir;
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "content";
}

// scene "level1" holds the forest levels, "level2" the city's.
void runLevel(benchmark::State& state, const char* scene, int level, int copies) {
  engine::log::setConsole(engine::log::Console::Off);
  const auto data = std::filesystem::temp_directory_path() / "fletch-bench-level";
  app::Options options;
  options.scene = scene;
  options.level = level;
  options.dataDir = data.string();
  app::ContentDirs dirs{contentDir(), {}};
  app::GameHost host(options, dirs);
  if (!host.start()) {
    state.SkipWithError("level scene did not open");
    return;
  }
  std::vector<engine::LoadError> errors;
  auto doc = engine::SceneDocument::read(contentDir() / "scenes/common/motion.json", errors);
  for (int c = 1; c < copies && doc; ++c)
    for (const auto& m : kMoving)
      host.world().instantiate(engine::templateOf(doc, m.use),
                               m.at + glm::vec3(0, 0, 12.0f * static_cast<float>(c)),
                               glm::quat(1, 0, 0, 0));
  for (int i = 0; i < 30; ++i) host.step(1 / 60.0f);
  for (auto _ : state) host.step(1 / 60.0f);
  std::filesystem::remove_all(data);
}

void BM_Level(benchmark::State& state) {
  runLevel(state, "level1", static_cast<int>(state.range(0)), 1);
}
void BM_CityLevel(benchmark::State& state) {
  runLevel(state, "level2", static_cast<int>(state.range(0)), 1);
}
void BM_BusiestLevel(benchmark::State& state) {
  runLevel(state, "level1", kBusiestLevel, 1);
}
void BM_BusiestLevelTenTimesMoving(benchmark::State& state) {
  runLevel(state, "level1", kBusiestLevel, 10);
}
BENCHMARK(BM_Level)->DenseRange(1, kLevels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityLevel)->DenseRange(1, kCityLevels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusiestLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusiestLevelTenTimesMoving)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
