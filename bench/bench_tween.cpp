// links: engine_tween
// 100,000 running float tweens a frame: our pool against Debian's tweeny, side by side.
#include <benchmark/benchmark.h>

#include <time.h>
#include <tweeny/tweeny.h>

#include <vector>

#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

namespace tw = engine::tween;

namespace {
constexpr int kTweens = 100000;
constexpr float kFrame = 1.0f / 60.0f;
// Long enough that nothing finishes while we measure.
constexpr float kSeconds = 1.0e6f;

struct Pool {
  engine::World world;
  std::vector<tw::Tween> handles;
  Pool() {
    handles.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i)
      handles.push_back(
          tw::value(world, 0.0f, static_cast<float>(i), kSeconds).ease("in-out-sine"));
  }
  float frame() {
    world.step(kFrame);
    return handles[kTweens / 2].value();
  }
};

struct Tweeny {
  std::vector<tweeny::tween<float>> tweens;
  Tweeny() {
    tweens.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i)
      tweens.push_back(tweeny::from(0.0f)
                           .to(static_cast<float>(i))
                           .during(static_cast<std::uint32_t>(kSeconds * 1000.0f))
                           .via(tweeny::easing::sinusoidalInOut));
  }
  float frame() {
    float sum = 0.0f;
    for (auto& t : tweens) sum += t.step(16);
    return sum;
  }
};

void BM_PoolFrame(benchmark::State& state) {
  Pool pool;
  for (auto _ : state) benchmark::DoNotOptimize(pool.frame());
  state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_PoolFrame)->Unit(benchmark::kMillisecond);

void BM_TweenyFrame(benchmark::State& state) {
  Tweeny tweeny;
  for (auto _ : state) benchmark::DoNotOptimize(tweeny.frame());
  state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_TweenyFrame)->Unit(benchmark::kMillisecond);

// This thread's CPU time: on a machine shared with other work, wall time mostly measures them.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both in one run, each frame timed alternately, so the ratio compares like with like.
void BM_PoolVersusTweeny(benchmark::State& state) {
  Pool pool;
  Tweeny tweeny;
  double poolSeconds = 0, tweenySeconds = 0;
  for (auto _ : state) {
    const double a = cpuSeconds();
    benchmark::DoNotOptimize(pool.frame());
    const double b = cpuSeconds();
    benchmark::DoNotOptimize(tweeny.frame());
    const double c = cpuSeconds();
    poolSeconds += b - a;
    tweenySeconds += c - b;
    state.SetIterationTime(c - a);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["pool_ms"] = poolSeconds / frames * 1e3;
  state.counters["tweeny_ms"] = tweenySeconds / frames * 1e3;
  state.counters["tweeny_per_pool"] = poolSeconds > 0 ? tweenySeconds / poolSeconds : 0.0;
  state.counters["frame_share_pool"] = poolSeconds / frames / kFrame;
}
BENCHMARK(BM_PoolVersusTweeny)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
