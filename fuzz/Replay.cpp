// Feeds files to one reader the way its fuzz target does, outside the fuzzer: to run a finding
// or a whole corpus under a build without sanitizers (where a memory checker can watch the
// libraries the sanitizers cannot see into). Usage: fuzz_replay <target> <file or folder>...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "fuzz/Entries.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_replay <target> <file or folder>...\n");
    return 2;
  }
  const fuzzing::Entry* entry = nullptr;
  for (const auto& e : fuzzing::kEntries)
    if (e.name == argv[1]) entry = &e;
  if (!entry) {
    std::fprintf(stderr, "fuzz_replay: no target \"%s\"\n", argv[1]);
    return 2;
  }
  fuzzing::setUp();
  int replayed = 0;
  const auto replay = [&](const std::filesystem::path& file) {
    std::fprintf(stderr, "fuzz_replay: %s\n", file.c_str());
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    entry->run(bytes.data(), bytes.size());
    ++replayed;
  };
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    if (std::filesystem::is_directory(argv[i], ec)) {
      for (const auto& file : std::filesystem::directory_iterator(argv[i]))
        if (file.is_regular_file()) replay(file.path());
    } else {
      replay(argv[i]);
    }
  }
  std::fprintf(stderr, "fuzz_replay: %d inputs\n", replayed);
  return 0;
}
