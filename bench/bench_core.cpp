// links: engine_core
// Frame cost of the core loop: many objects each with one trivial every-frame component, and
// many pending delayed calls.
#include <benchmark/benchmark.h>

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

void BM_FrameWithUpdatingObjects(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < state.range(0); ++i)
    world.createObject("o" + std::to_string(i))->addComponent<Spinner>();
  world.step(1 / 60.0f);
  for (auto _ : state) world.step(1 / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithUpdatingObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);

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
