// Where movies are found: a name like "movies/intro.webm" under the generated folder of the
// build (or the installed one), then the content folder; a path given in full is used as is.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::movie {

// The folders searched, from FLETCH_GENERATED_DIR and FLETCH_CONTENT_DIR (the app sets both).
std::vector<std::filesystem::path> movieFolders();

// The file a name stands for, or nothing when no folder has it. A relative name must stay
// inside the folders ("..", empty names refused); an absolute path comes from the player's
// own settings and is taken as given.
std::optional<std::filesystem::path> findMovie(std::string_view name,
                                               const std::vector<std::filesystem::path>& folders);
inline std::optional<std::filesystem::path> findMovie(std::string_view name) {
  return findMovie(name, movieFolders());
}

}  // namespace platform::movie
