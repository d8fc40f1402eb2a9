// links: engine_io engine_input platform_settings
// The readers of scene files, pointer scripts and settings against long lists: each must take
// time in proportion to its entries (fitted to N, the RMS of the fit stays small).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/input/ScriptedPointer.h"
#include "engine/io/BoundedRead.h"
#include "platform/settings/Settings.h"

namespace {

// One list of `count` empty objects: the shape that made a parse with a per-value callback
// rescan each finished container.
std::string emptyObjects(const std::string& before, long count, const std::string& after) {
  std::string text = before + "[";
  text.reserve(text.size() + 3 * static_cast<std::size_t>(count) + after.size() + 2);
  for (long i = 0; i < count; ++i) text += i ? ",{}" : "{}";
  return text + "]" + after;
}

void BM_SceneReaderEmptyObjects(benchmark::State& state) {
  const std::string text = emptyObjects(R"({"objects": )", state.range(0), "}");
  for (auto _ : state) {
    auto doc = engine::io::parseJson(text);
    benchmark::DoNotOptimize(doc.value);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SceneReaderEmptyObjects)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ScriptReaderSteps(benchmark::State& state) {
  std::string text = "[";
  for (long i = 0; i < state.range(0); ++i)
    text += std::string(i ? "," : "") + R"({"frame": )" + std::to_string(i + 1) +
            R"(, "action": "tap", "at": [640, 320]})";
  text += "]";
  for (auto _ : state) {
    auto doc = engine::io::parseJson(text, false);
    auto loaded = engine::ScriptedPointer::fromJson(doc.value, "bench.json");
    benchmark::DoNotOptimize(loaded);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScriptReaderSteps)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Settings files stop at 256 KiB, which holds about 87,000 empty objects.
void BM_SettingsReaderEmptyObjects(benchmark::State& state) {
  const std::string text = emptyObjects(R"({"list": )", state.range(0), "}");
  std::string error;
  for (auto _ : state) {
    auto settings = platform::Settings::parse(text, "bench.json", error);
    benchmark::DoNotOptimize(settings);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SettingsReaderEmptyObjects)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(85000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
