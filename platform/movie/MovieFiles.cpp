// Movie name lookup in the generated and content folders.
#include "platform/movie/MovieFiles.h"

#include <cstdlib>

namespace platform::movie {

// Turns a movie name into a file path by trying the configured folders in order, where the first
// regular file wins; unset or empty folder variables are skipped.
std::vector<std::filesystem::path> movieFolders() {
  std::vector<std::filesystem::path> dirs;
  for (const char* var : {"FLETCH_GENERATED_DIR", "FLETCH_CONTENT_DIR"})
    if (const char* v = std::getenv(var); v && *v) dirs.emplace_back(v);
  return dirs;
}

std::optional<std::filesystem::path> findMovie(std::string_view name,
                                               const std::vector<std::filesystem::path>& folders) {
  if (name.empty()) return std::nullopt;
  const std::filesystem::path p(name);
  std::error_code ec;
  if (p.is_absolute()) {
    if (std::filesystem::is_regular_file(p, ec)) return p;
    return std::nullopt;
  }
  // Compared part by part, so "a/../b.webm" is refused although it stays inside, while "a..b.webm"
  // is an ordinary name.
  for (const auto& part : p)
    if (part == "..") return std::nullopt;
  for (const auto& dir : folders) {
    const auto candidate = dir / p;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

}  // namespace platform::movie
