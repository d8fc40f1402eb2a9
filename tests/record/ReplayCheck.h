// What a replay test asks of a recorded session: replayed headless, it logs the game's same lines
// and ends with the recorded store.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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

// Replays `file` headless into a fresh folder under `dir` and compares it with the live run.
inline void expectReplaysAsRecorded(const std::filesystem::path& file,
                                    const std::filesystem::path& dir,
                                    const testing_support::RunResult& live) {
  const testing_support::RunResult again = testing_support::runFletch(
      FLETCH_BIN, "--replay " + file.string() + " --data-dir " + (dir / "replayed").string());
  ASSERT_EQ(again.code, 0) << again.output;
  EXPECT_NE(again.output.find("the store matches the recorded end"), std::string::npos)
      << again.output;
  EXPECT_EQ(gameLines(again.output), gameLines(live.output));
}

}  // namespace replay_test
