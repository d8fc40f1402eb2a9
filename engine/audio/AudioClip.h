// A decoded sound, kept as its file has it: the file's rate, channels and sample type, so a
// mono 22 kHz clip costs what its file does and the mixer converts it for the device as it plays.
// Long sounds (music) are not held at all: the clip names its file and where the samples lie in
// it, and each voice reads them from there in small blocks. Lengths come from the frame count,
// so timing built on them is exact.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class SampleType : std::uint8_t { U8, S16, S24, S32, F32 };

inline int bytesPerSample(SampleType t) {
  switch (t) {
    case SampleType::U8:
      return 1;
    case SampleType::S16:
      return 2;
    case SampleType::S24:
      return 3;
    default:
      return 4;
  }
}

struct SampleFormat {
  int rate = 44100;
  int channels = 1;
  SampleType type = SampleType::S16;
  int bytesPerFrame() const { return channels * bytesPerSample(type); }
  bool operator==(const SampleFormat&) const = default;
};

// Where a streamed clip's samples lie in its file.
struct StreamedData {
  std::filesystem::path file;
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
};

class AudioClip {
 public:
  // 16-bit interleaved samples built in code (tests, generated tones).
  AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);
  // Samples as raw little-endian bytes in `format`; a stray partial frame is dropped.
  AudioClip(std::string name, SampleFormat format, std::vector<std::uint8_t> data);
  // Samples left in their file, read as the clip plays.
  AudioClip(std::string name, SampleFormat format, StreamedData streamed);

  const std::string& name() const { return name_; }
  const SampleFormat& format() const { return format_; }
  int sampleRate() const { return format_.rate; }
  int channels() const { return format_.channels; }
  // Sample frames (one sample per channel each).
  std::int64_t frames() const { return frames_; }
  // Seconds, exactly frames / rate.
  double length() const { return static_cast<double>(frames_) / format_.rate; }

  bool streamed() const { return !streamed_.file.empty(); }
  // The samples in memory (empty for a streamed clip).
  std::span<const std::uint8_t> data() const { return data_; }
  const StreamedData& streamedData() const { return streamed_; }
  // Bytes the clip keeps in memory for its samples.
  std::size_t heldBytes() const { return data_.size(); }

 private:
  std::string name_;
  SampleFormat format_;
  std::int64_t frames_ = 0;
  std::vector<std::uint8_t> data_;
  StreamedData streamed_;
};

// Outcome of decoding: a clip, or the reason there is none.
struct WavResult {
  std::shared_ptr<const AudioClip> clip;
  std::string error;
};

// RIFF/WAVE: PCM 8, 16, 24 or 32 bit, or 32-bit float; mono or stereo.
// Several minutes of stereo sound; anything larger is not a sound effect or a music loop.
inline constexpr std::size_t kMaxWavBytes = 64u << 20;
// Clips with more sample bytes than this (about six seconds of mono 22 kHz 16-bit sound: the
// music, not the effects) are streamed from their file instead of held.
inline constexpr std::size_t kStreamAboveBytes = 256u << 10;

// Decodes a whole WAV file held in memory.
WavResult decodeWav(std::span<const std::uint8_t> bytes, std::string name);

// Where the samples of a WAV file lie, read through `readAt(offset, into, bytes)`, which returns
// the bytes it read (fewer at the end of the file) or -1 on a read error.
struct WavInfo {
  SampleFormat format;
  std::uint64_t dataOffset = 0;
  std::uint64_t dataBytes = 0;  // whole frames only
};
struct WavInfoResult {
  WavInfo info;
  std::string error;  // empty when the samples were found
};
using ReadAt = std::function<long long(std::uint64_t offset, void* into, std::size_t bytes)>;
WavInfoResult readWavInfo(std::uint64_t fileSize, const ReadAt& readAt);

// Reads a file: its samples into memory, or, above `streamAbove` bytes of them, only where they
// lie. A missing or unusable file logs one warning and yields null, so the caller carries on
// without that sound.
std::shared_ptr<const AudioClip> loadWav(const std::filesystem::path& file, std::string name,
                                         std::size_t streamAbove = kStreamAboveBytes);

// Converts `samples` samples of type `t` to floats in -1..1 (non-finite floats become 0).
void samplesToFloat(const std::uint8_t* in, SampleType t, std::size_t samples, float* out);

}  // namespace engine
