// The build list of scenes (index -> name -> file) and loading by name or index, carried out
// at the end of the frame. A scene that fails to load leaves the current one running.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"

namespace engine {

class SceneLibrary {
 public:
  // Reads <scenesDir>/build.json: {"scenes": ["startup", "intro", ...]}.
  explicit SceneLibrary(std::filesystem::path scenesDir);

  const std::filesystem::path& dir() const { return dir_; }
  const std::vector<std::string>& buildList() const { return buildList_; }
  std::optional<int> indexOf(const std::string& name) const;
  std::filesystem::path fileFor(const std::string& name) const;
  // "3" -> the name at index 3; a name in the list -> itself; anything else -> nothing.
  std::optional<std::string> resolve(const std::string& nameOrIndex) const;

  // Installs the world's scene loader: requests by name or index open build-list scenes;
  // a path ending in ".json" opens that file directly (tests, --scene).
  void install(World& world) const;
  // Loads now (between frames): replaces every root not kept on load. False on any error.
  bool open(World& world, const std::string& nameOrIndexOrFile) const;

 private:
  std::filesystem::path dir_;
  std::vector<std::string> buildList_;
};

// Builds a file and swaps it in for the current scene; errors are logged and nothing changes.
bool openSceneFile(World& world, const std::filesystem::path& file, const std::string& sceneName);

}  // namespace engine
