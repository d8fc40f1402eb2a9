// Hand-built WAV files for the audio tests, written byte by byte so the loader is checked
// against the file layout itself rather than against our own writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/ClipReader.h"

namespace audio_test {

struct WavLayout {
  std::uint16_t format = 1;  // 1 PCM, 3 float, 0xFFFE extensible
  std::uint16_t channels = 1;
  std::uint32_t rate = 44100;
  std::uint16_t bits = 16;
  std::vector<std::uint8_t> data;  // raw sample bytes
  bool extraChunkFirst = false;    // an odd-sized "LIST" chunk before "fmt " (padding check)
};

inline void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void tag(std::vector<std::uint8_t>& b, const char* t) {
  b.insert(b.end(), t, t + 4);
}

inline std::vector<std::uint8_t> wavBytes(const WavLayout& s) {
  std::vector<std::uint8_t> body;
  tag(body, "WAVE");
  if (s.extraChunkFirst) {
    tag(body, "LIST");
    put32(body, 3);
    body.insert(body.end(), {'a', 'b', 'c', 0});  // 3 bytes + pad
  }
  const bool ext = s.format == 0xFFFE;
  tag(body, "fmt ");
  put32(body, ext ? 40 : 16);
  put16(body, s.format);
  put16(body, s.channels);
  put32(body, s.rate);
  const std::uint16_t block = static_cast<std::uint16_t>(s.channels * s.bits / 8);
  put32(body, s.rate * block);
  put16(body, block);
  put16(body, s.bits);
  if (ext) {
    put16(body, 22);
    put16(body, s.bits);
    put32(body, 0);
    put16(body, 1);  // sub-format: PCM, then the rest of the GUID
    body.insert(body.end(), {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
  }
  tag(body, "data");
  put32(body, static_cast<std::uint32_t>(s.data.size()));
  body.insert(body.end(), s.data.begin(), s.data.end());
  std::vector<std::uint8_t> file;
  tag(file, "RIFF");
  put32(file, static_cast<std::uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// 16-bit samples as little-endian bytes.
inline std::vector<std::uint8_t> pcm16(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> b;
  for (std::int16_t s : samples) put16(b, static_cast<std::uint16_t>(s));
  return b;
}

// A loud square wave: easy to hear, easy to find in a recording.
inline std::vector<std::int16_t> squareWave(std::size_t frames, int channels = 1) {
  std::vector<std::int16_t> s;
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) s.push_back((i / 50) % 2 ? 20000 : -20000);
  return s;
}

inline void writeFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A mono 16-bit clip of that many frames.
inline void writeClip(const std::filesystem::path& p, std::size_t frames,
                      std::uint32_t rate = 44100) {
  WavLayout s;
  s.rate = rate;
  s.data = pcm16(squareWave(frames));
  writeFile(p, wavBytes(s));
}

// Every sample of a clip as the mixer reads it, from memory or from its file.
inline std::vector<float> allFrames(const std::shared_ptr<const engine::AudioClip>& clip) {
  engine::ClipReader reader(clip, false);
  std::vector<float> out(static_cast<std::size_t>(clip->frames() * clip->channels()));
  out.resize(reader.read(out.data(), static_cast<std::size_t>(clip->frames())) *
             static_cast<std::size_t>(clip->channels()));
  return out;
}

}  // namespace audio_test
