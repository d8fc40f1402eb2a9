// links: engine_audio
// The mixer's cost per device frame: voices of 22 kHz mono clips (what our sounds are) raised to
// 44.1 kHz stereo as they play, held in memory or read from their file, against a voice already
// at the device's rate and channels (no filter).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/Mixer.h"

namespace {

constexpr std::size_t kDeviceFrames = 1024;  // one device buffer

std::vector<std::int16_t> tone(int rate, int channels, double seconds) {
  std::vector<std::int16_t> s;
  const auto frames = static_cast<std::size_t>(seconds * rate);
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s.push_back(static_cast<std::int16_t>(12000 * std::sin(0.05 * static_cast<double>(i))));
  return s;
}

// A 22 kHz mono WAV file of `seconds`, for the streamed case.
std::filesystem::path toneFile(double seconds) {
  const auto samples = tone(22050, 1, seconds);
  const auto path = std::filesystem::temp_directory_path() / "fletch-bench-audio.wav";
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(22050);
  u32(44100);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
  return path;
}

void mixVoices(benchmark::State& state, const std::shared_ptr<const engine::AudioClip>& clip) {
  engine::Mixer mixer(44100, 2);
  std::string problem;
  for (int i = 0; i < state.range(0); ++i) mixer.start(clip, true, 0.1f, problem);
  std::vector<std::int16_t> out(kDeviceFrames * 2);
  for (auto _ : state) {
    mixer.mix(out.data(), kDeviceFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDeviceFrames) *
                          state.range(0));
  state.counters["per_voice_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kDeviceFrames * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MixHeld22kMono(benchmark::State& state) {
  mixVoices(state, std::make_shared<const engine::AudioClip>("tone", 22050, 1, tone(22050, 1, 2)));
}
void BM_MixStreamed22kMono(benchmark::State& state) {
  auto clip = engine::loadWav(toneFile(10), "tone", 0);
  if (!clip) {
    state.SkipWithError("no clip");
    return;
  }
  mixVoices(state, clip);
}
void BM_MixHeld44kStereo(benchmark::State& state) {
  mixVoices(state, std::make_shared<const engine::AudioClip>("tone", 44100, 2, tone(44100, 2, 2)));
}

}  // namespace

BENCHMARK(BM_MixHeld22kMono)->Arg(1)->Arg(8);
BENCHMARK(BM_MixStreamed22kMono)->Arg(1);
BENCHMARK(BM_MixHeld44kStereo)->Arg(8);

BENCHMARK_MAIN();
