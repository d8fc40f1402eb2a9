// links: engine_prefs
// Preferences store costs: a cached read, a durable SQLite set (WAL, synchronous=FULL), a memory
// set, and opening a store of 1,000 keys (integrity check + load).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"

namespace {

// A temp dir for the life of one benchmark run.
struct BenchDir {
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fletch-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

void BM_SqliteCachedGetInt(benchmark::State& state) {
  BenchDir dir;
  engine::SqlitePrefs store(dir.path);
  store.setInt("coins", 450);
  for (auto _ : state) benchmark::DoNotOptimize(store.getInt("coins", 0));
}
BENCHMARK(BM_SqliteCachedGetInt);

void BM_SqliteDurableSetInt(benchmark::State& state) {
  BenchDir dir;
  engine::SqlitePrefs store(dir.path);
  int i = 0;
  for (auto _ : state) store.setInt("coins", ++i);
  if (store.writeProblem()) state.SkipWithError(store.writeProblem()->c_str());
}
BENCHMARK(BM_SqliteDurableSetInt)->Unit(benchmark::kMicrosecond);

void BM_MemorySetInt(benchmark::State& state) {
  engine::MemoryPrefs store;
  int i = 0;
  for (auto _ : state) store.setInt("coins", ++i);
}
BENCHMARK(BM_MemorySetInt);

void BM_SqliteOpen1000Keys(benchmark::State& state) {
  BenchDir dir;
  {
    engine::SqlitePrefs store(dir.path);
    for (int i = 0; i < 1000; ++i) store.setInt("key" + std::to_string(i), i);
  }
  for (auto _ : state) {
    engine::SqlitePrefs store(dir.path);
    benchmark::DoNotOptimize(store.size());
  }
}
BENCHMARK(BM_SqliteOpen1000Keys)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  engine::log::setConsole(engine::log::Console::Off);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
