// A decoded sound: 16-bit interleaved samples with their rate and channel count, read from a WAV
// file. Its length comes from the sample count, so timing built on it is exact.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
 public:
  AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  // Sample frames (one sample per channel each).
  std::int64_t frames() const { return static_cast<std::int64_t>(samples_.size()) / channels_; }
  // Seconds, exactly frames / rate.
  double length() const { return static_cast<double>(frames()) / sampleRate_; }
  const std::vector<std::int16_t>& samples() const { return samples_; }

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<std::int16_t> samples_;
};

// Outcome of decoding: a clip, or the reason there is none.
struct WavResult {
  std::shared_ptr<const AudioClip> clip;
  std::string error;
};

// Decodes RIFF/WAVE bytes: PCM 8, 16, 24 or 32 bit, or 32-bit float; mono or stereo.
// Several minutes of stereo sound; anything larger is not a sound effect or a music loop.
inline constexpr std::size_t kMaxWavBytes = 64u << 20;

WavResult decodeWav(std::span<const std::uint8_t> bytes, std::string name);

// Reads and decodes a file. A missing or unusable file logs one warning and yields null, so the
// caller carries on without that sound.
std::shared_ptr<const AudioClip> loadWav(const std::filesystem::path& file, std::string name);

}  // namespace engine
