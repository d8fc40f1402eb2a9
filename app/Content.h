// Where the game's content lives: scenes and settings in the source tree (or the installed
// share folder), generated sounds in the build tree.
#pragma once

#include <filesystem>
#include <optional>

namespace app {

struct ContentDirs {
  std::filesystem::path content;    // scenes/, settings.json, fonts
  std::filesystem::path generated;  // sounds/ made at build time
};

ContentDirs findContent(const std::optional<std::filesystem::path>& override);

}  // namespace app
