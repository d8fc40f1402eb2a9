// soundgen: writes every game clip as a 16-bit mono WAV, plus the sounds.json index, into the
// folder given on the command line. Run by the build; the output is the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/soundgen/Catalogue.h"

namespace fs = std::filesystem;
using namespace soundgen;

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void tag(std::vector<std::uint8_t>& out, const char* t) {
  out.insert(out.end(), t, t + 4);
}

std::vector<std::uint8_t> wavBytes(const Buffer& samples) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  tag(out, "RIFF");
  put32(out, 36 + dataBytes);
  tag(out, "WAVE");
  tag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, kRate);
  put32(out, kRate * 2);
  put16(out, 2);
  put16(out, 16);
  tag(out, "data");
  put32(out, dataBytes);
  for (float v : samples) {
    const long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
    put16(out,
          static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(s))));
  }
  return out;
}

// Written beside the target and renamed over it, so a build stopped halfway never leaves a
// truncated file that looks finished.
bool writeFile(const fs::path& file, const std::string& bytes) {
  const fs::path tmp = file.string() + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  std::error_code ec;
  fs::rename(tmp, file, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: soundgen <output folder>\n";
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::cerr << "soundgen: cannot create " << dir << ": " << ec.message() << "\n";
    return 1;
  }
  nlohmann::ordered_json index;
  index["sampleRate"] = kRate;
  index["sounds"] = nlohmann::ordered_json::object();
  for (const SoundEntry& entry : catalogue()) {
    const Buffer samples = render(entry);
    const std::vector<std::uint8_t> bytes = wavBytes(samples);
    const std::string file = entry.id + ".wav";
    if (!writeFile(dir / file, std::string(bytes.begin(), bytes.end()))) {
      std::cerr << "soundgen: cannot write " << (dir / file) << "\n";
      return 1;
    }
    index["sounds"][entry.id] = {
        {"file", file},       {"table", entry.table},
        {"slot", entry.slot}, {"music", entry.music},
        {"loop", entry.loop}, {"seconds", std::round(samples.size() * 1000.0 / kRate) / 1000.0}};
  }
  // The index goes last: the build treats it as the mark that every clip is in place.
  if (!writeFile(dir / "sounds.json", index.dump(2) + "\n")) {
    std::cerr << "soundgen: cannot write the index in " << dir << "\n";
    return 1;
  }
  return 0;
}
