// Every input a fuzzer ever made a reader crash, hang or misbehave on, kept under tests/fuzz/
// <reader>/ and fed to the same entry the fuzz target drives: each must simply return.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/Entries.h"

namespace {

TEST(FuzzRegressions, EveryKeptInputIsReadWithoutHarm) {
  int replayed = 0;
  for (const auto& entry : fuzzing::kEntries) {
    const auto dir = std::filesystem::path(FUZZ_REGRESSION_DIR) / entry.name;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
      SCOPED_TRACE(file.path().string());
      std::ifstream in(file.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
      entry.run(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "no inputs under " << FUZZ_REGRESSION_DIR;
}

}  // namespace
