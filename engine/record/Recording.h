// A recorded session: how it started (version, seed, settings, the store's content, the first
// scene) and then, frame by frame, the time step and every input the game read, with the
// outside answers (ads, backend, push) as they reached it. docs/recording.md is the format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/InputEvent.h"
#include "engine/prefs/CachedPrefs.h"

namespace engine::record {

using Json = nlohmann::json;
using StoreContent = std::map<std::string, PrefValue, std::less<>>;

inline constexpr int kFormat = 1;
// A day of play fits many times over; more is a damaged or hostile file.
inline constexpr std::size_t kMaxFileBytes = 256u << 20;
inline constexpr std::int64_t kMaxFrames = 50'000'000;  // about nine days at 60 frames a second
inline constexpr std::size_t kMaxEvents = 20'000'000;
inline constexpr std::size_t kMaxTextBytes = 1024;  // one typed piece of text
inline constexpr std::size_t kMaxStoreKeys = 100'000;
inline constexpr int kMaxDepth = 32;
inline constexpr float kMaxScreen = 16384.0f;  // pixels, either side

// An outside answer as the game saw it: which channel ("ads.1", "backend"...) and what.
struct Answer {
  std::string channel;
  Json payload;
};

struct Frame {
  float dt = 1.0f / 60.0f;
  std::vector<InputEvent> events;  // delivered before the frame, in order
  std::vector<Answer> answers;     // delivered at the start of the frame, in order
  std::int64_t repeat = 1;         // this many frames alike; the later ones without events
};

struct Header {
  std::string version;  // "fletch 0.1.0"
  unsigned seed = 1;
  Json start = Json::object();     // the first scene, the level, the demo flag...
  Json settings = Json::object();  // the run's settings, secrets left out
  StoreContent store;              // the progress store when the session began
  // True when the session outgrew the crash buffer and its first frames were dropped.
  bool partial = false;
};

struct Recording {
  Header header;
  std::vector<InputEvent> beforeStart;  // inputs before the first scene opened (the screen)
  std::vector<Frame> frames;
  std::int64_t frameCount = 0;           // with the repeats
  std::optional<StoreContent> endStore;  // the store when the session ended, if it did cleanly
  std::string warning;                   // a cut last line that was left out, and so on
};

// ---- reading: every failure is a message naming the file (and the line) ----
struct ReadResult {
  std::optional<Recording> recording;
  std::string error;
};
// `thisVersion` is the running build's: a recording of another is refused, naming both.
ReadResult readRecording(const std::filesystem::path& file, const std::string& thisVersion);
ReadResult parseRecording(std::string_view text, const std::string& sourceName,
                          const std::string& thisVersion);

// ---- writing: one line of JSON per item, so a cut file keeps every whole frame ----
std::string headerLine(const Header& header, const std::vector<InputEvent>& beforeStart);
std::string frameLine(const Frame& frame, bool sameStep);
std::string repeatLine(std::int64_t frames);
std::string endLine(std::int64_t frames, const StoreContent& store);

Json storeToJson(const StoreContent& store);
Json eventToJson(const InputEvent& event);
// How two stores differ, for a message; empty when they hold the same.
std::string storeDifference(const StoreContent& expected, const StoreContent& got);

}  // namespace engine::record
