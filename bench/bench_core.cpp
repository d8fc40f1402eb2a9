// links: engine_core
// Frame cost of the core loop: many objects each with one trivial every-frame component, and
// many pending delayed calls.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace {

class Spinner : public engine::Component {
 public:
  float angle = 0;
  static void describe(engine::ClassBuilder& c) { c.method("Tick", &Spinner::Tick); }
  void Tick() { angle += 1; }

 protected:
  void update() override { angle += world().time().deltaTime; }
};

// A component with no frame hooks, as most of a level's are (meshes, colliders, values).
class Marker : public engine::Component {
 public:
  int value = 0;
};

// A scene of n objects, each with one updating and one still component.
std::unique_ptr<engine::World> sceneOf(std::int64_t n) {
  auto world = std::make_unique<engine::World>();
  for (std::int64_t i = 0; i < n; ++i) {
    engine::SceneObject* o = world->createObject("o" + std::to_string(i));
    o->addComponent<Spinner>();
    o->addComponent<Marker>();
  }
  world->step(1 / 60.0f);
  return world;
}

void BM_FrameWithUpdatingObjects(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < state.range(0); ++i)
    world.createObject("o" + std::to_string(i))->addComponent<Spinner>();
  world.step(1 / 60.0f);
  for (auto _ : state) world.step(1 / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithUpdatingObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Frame cost per object as the scene grows: a frame should cost the same per object whether
// the scene fits the caches or not.
void BM_FramePerObject(benchmark::State& state) {
  auto world = sceneOf(state.range(0));
  for (auto _ : state) world->step(1 / 60.0f);
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramePerObject)->Arg(1000)->Arg(10000)->Arg(128000)->Unit(benchmark::kMicrosecond);

// The same after churn: half the objects, picked at random, destroyed and made again, so their
// components sit in freed slots in no order and the walk no longer goes up through memory.
void BM_FramePerObjectAfterChurn(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  auto world = sceneOf(n);
  std::vector<engine::SceneObject*> objects;
  for (std::size_t i = 0; i < world->rootCount(); ++i) objects.push_back(world->root(i));
  std::mt19937 random(26);
  std::shuffle(objects.begin(), objects.end(), random);
  for (std::int64_t i = 0; i < n / 2; ++i) objects[static_cast<std::size_t>(i)]->destroy();
  world->step(1 / 60.0f);
  for (std::int64_t i = 0; i < n / 2; ++i) {
    engine::SceneObject* o = world->createObject("again" + std::to_string(i));
    o->addComponent<Spinner>();
    o->addComponent<Marker>();
  }
  world->step(1 / 60.0f);
  for (auto _ : state) world->step(1 / 60.0f);
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramePerObjectAfterChurn)->Arg(1000)->Arg(128000)->Unit(benchmark::kMicrosecond);

// This thread's CPU time: on a machine shared with other work, wall time mostly measures them.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The smallest and the biggest scene framed alternately in one run, so that the ratio of their
// per-object costs holds on a loaded machine too.
void BM_PerObjectSmallVersusBig(benchmark::State& state) {
  constexpr std::int64_t kSmall = 1000, kBig = 128000;
  auto small = sceneOf(kSmall);
  auto big = sceneOf(kBig);
  double smallSeconds = 0, bigSeconds = 0;
  for (auto _ : state) {
    const double a = cpuSeconds();
    // As many small frames as make one big one, so both sides are timed over the same work.
    for (std::int64_t k = 0; k < kBig / kSmall; ++k) small->step(1 / 60.0f);
    const double b = cpuSeconds();
    big->step(1 / 60.0f);
    const double c = cpuSeconds();
    smallSeconds += b - a;
    bigSeconds += c - b;
    state.SetIterationTime(c - a);
  }
  const double objects = static_cast<double>(state.iterations()) * static_cast<double>(kBig);
  state.counters["small_ns_per_object"] = smallSeconds / objects * 1e9;
  state.counters["big_ns_per_object"] = bigSeconds / objects * 1e9;
  state.counters["big_per_small"] = smallSeconds > 0 ? bigSeconds / smallSeconds : 0.0;
}
BENCHMARK(BM_PerObjectSmallVersusBig)->UseManualTime()->Unit(benchmark::kMillisecond);

// Pending calls that are not due: the frame must not pay for each of them.
void BM_FrameWithPendingDelayedCalls(benchmark::State& state) {
  engine::World world;
  auto* s = world.createObject("host")->addComponent<Spinner>();
  for (int i = 0; i < state.range(0); ++i) s->invoke("Tick", 1000.0f + i);
  world.step(1 / 60.0f);
  for (auto _ : state) world.step(1 / 60.0f);
}
BENCHMARK(BM_FrameWithPendingDelayedCalls)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Calls coming due: 10,000 spread over 10,000 frames, so each frame fires one.
void BM_FrameFiringDelayedCalls(benchmark::State& state) {
  engine::World world;
  auto* s = world.createObject("host")->addComponent<Spinner>();
  for (int i = 0; i < 10000; ++i) s->invoke("Tick", i / 60.0f);
  for (auto _ : state) {
    world.step(1 / 60.0f);
    if (world.scheduler().size() == 0) {
      state.PauseTiming();
      for (int i = 0; i < 10000; ++i) s->invoke("Tick", i / 60.0f);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FrameFiringDelayedCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
