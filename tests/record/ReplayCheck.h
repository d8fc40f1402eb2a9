// What a replay test asks of a recorded session: replayed headless, it logs the game's same lines
// and ends with the recorded store.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/RunFletch.h"

namespace replay_test {

// The game's own lines: without those of the run's setting (window, graphics, sound device,
// where the settings came from) and of the recorder or replayer themselves.
inline std::string gameLines(const std::string& log) {
  static const std::regex setting(
      R"(^\[info\] (window|graphics:|audio: |settings: |replay: |headless run finished|the game quit|fletch \d).*)");
  std::istringstream in(log);
  std::string line, out;
  while (std::getline(in, line))
    if (!std::regex_match(line, setting)) out += line + "\n";
  return out;
}

// The recorded frames that carry inputs or outside answers, one line each ("frame 6: 2 inputs
// ads.1 ads.2"): a log that replays in another order usually comes from one of these landing on
// another frame than the live run gave it.
inline std::string recordedFrames(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line, out;
  long long frame = 0;
  while (std::getline(in, line)) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || j.contains("fletchRecording") || j.contains("end")) continue;
    const long long first = frame + 1;
    frame += j.value("repeat", 1LL);
    if (!j.contains("in") && !j.contains("out")) continue;
    out += "frame " + std::to_string(first) + ":";
    if (auto it = j.find("in"); it != j.end()) out += " " + std::to_string(it->size()) + " inputs";
    if (auto it = j.find("out"); it != j.end())
      for (const auto& answer : *it)
        if (answer.is_array() && !answer.empty() && answer[0].is_string())
          out += " " + answer[0].get<std::string>();
    out += "\n";
  }
  return out;
}

// Replays `file` headless into a fresh folder under `dir` and compares it with the live run.
inline void expectReplaysAsRecorded(const std::filesystem::path& file,
                                    const std::filesystem::path& dir,
                                    const testing_support::RunResult& live) {
  const testing_support::RunResult again = testing_support::runFletch(
      FLETCH_BIN, "--replay " + file.string() + " --data-dir " + (dir / "replayed").string());
  ASSERT_EQ(again.code, 0) << again.output;
  EXPECT_NE(again.output.find("the store matches the recorded end"), std::string::npos)
      << again.output;
  EXPECT_EQ(gameLines(again.output), gameLines(live.output))
      << "the recording's frames with inputs or answers:\n"
      << recordedFrames(file);
}

}  // namespace replay_test
