// Clips by name: a relative path under one of the sound folders ("sounds/Draw.wav") or a clip
// id listed in a folder's sounds/sounds.json index ("ArrowRelease"). Each clip loads once.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class ClipLibrary {
 public:
  // Searched in order; the first folder that has the name wins (generated sounds, then content).
  void setSearchDirs(std::vector<std::filesystem::path> dirs);
  const std::vector<std::filesystem::path>& searchDirs() const { return dirs_; }

  // The clip of that name, loaded on first use. A name that cannot be found or loaded warns once
  // and gives null every time after.
  std::shared_ptr<const AudioClip> get(std::string_view nameOrId);
  // Where a name would be loaded from, without loading it.
  std::optional<std::filesystem::path> locate(std::string_view nameOrId);

  // Ids are plain words; anything with a '/' or a '.' is a path.
  static bool isId(std::string_view name);
  // Names must stay inside the sound folders: no absolute paths, no "..".
  static bool isSafeName(std::string_view name);

  std::size_t loadedCount() const { return clips_.size(); }
  void clear();

 private:
  struct Index {
    std::map<std::string, std::filesystem::path, std::less<>> files;  // id -> file
  };
  const Index& indexOf(std::size_t dir);

  std::vector<std::filesystem::path> dirs_;
  std::vector<std::optional<Index>> indexes_;  // parallel to dirs_, read on first id lookup
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;  // null: failed
};

}  // namespace engine
