// Name resolution and caching for clips. Failed names are cached as null so a scene that asks
// for a missing sound every frame logs it once, not sixty times a second.
#include "engine/audio/ClipLibrary.h"

#include <nlohmann/json.hpp>

#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// Finds sounds by name and keeps the loaded clips. get looks in the cache first, then checks the
// name, lets locate search the folders in order and loads the file it finds. locate treats a name
// either as an id, looked up in a folder's index that indexOf reads on demand, or as a path below
// the folder. Failures are cached like successes, and they stay until clear or setSearchDirs is
// called.
constexpr std::size_t kMaxIndexBytes = 1u << 20;
}  // namespace

void ClipLibrary::setSearchDirs(std::vector<fs::path> dirs) {
  dirs_ = std::move(dirs);
  // One empty slot per folder keeps indexes_ the same length as dirs_, which indexOf relies on,
  // and makes the index files be read anew.
  indexes_.assign(dirs_.size(), std::nullopt);
  // Cached clips and failures belong to the old folders; a name missing there may exist in the new
  // ones.
  clear();
}

void ClipLibrary::clear() {
  // Clips still held elsewhere live on through their shared pointers. The folder indexes are kept,
  // so a changed sounds.json is not noticed by this alone.
  clips_.clear();
}

bool ClipLibrary::isId(std::string_view name) {
  return !name.empty() && name.find_first_of("/.\\") == std::string_view::npos;
}

bool ClipLibrary::isSafeName(std::string_view name) {
  // Backslashes and colons are refused on every platform, which rules out Windows separators and
  // drive prefixes such as "C:".
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find(':') != std::string_view::npos)
    return false;
  for (const auto& part : fs::path(std::string(name)))
    if (part == "..") return false;
  return true;
}

const ClipLibrary::Index& ClipLibrary::indexOf(std::size_t dir) {
  if (indexes_[dir]) return *indexes_[dir];
  Index index;
  const fs::path file = dirs_[dir] / "sounds" / "sounds.json";
  std::error_code ec;
  // A folder without an index file is normal: it gets an empty index and no warning.
  if (fs::exists(file, ec)) {
    std::string problem;
    const auto text = io::readFile(file, kMaxIndexBytes, problem);
    const io::JsonResult parsed = text ? io::parseJson(*text, false) : io::JsonResult{};
    if (text && !parsed.ok()) problem = parsed.problem;
    const auto& json = parsed.value;
    const auto sounds = json.is_object() ? json.find("sounds") : json.end();
    if (sounds == json.end() || !sounds->is_object()) {
      log::warning("audio: sound index \"" + file.string() + "\" is unreadable" +
                   (problem.empty() ? std::string() : " (" + problem + ")") + "; ignoring it");
    } else {
      for (const auto& [id, entry] : sounds->items()) {
        const auto f = entry.is_object() ? entry.find("file") : entry.end();
        // A bad entry is skipped by itself so the others stay usable. The type is tested before
        // get<std::string>(), which throws on anything but a string.
        if (f == entry.end() || !f->is_string() || !isSafeName(f->get<std::string>())) continue;
        // Files are relative to the index's own folder: "Draw.wav" becomes sounds/Draw.wav below
        // the search folder.
        index.files[id] = file.parent_path() / f->get<std::string>();
      }
    }
  }
  // Stored even when reading failed, so a broken index is read and reported once and not on every
  // lookup.
  indexes_[dir] = std::move(index);
  return *indexes_[dir];
}

std::optional<fs::path> ClipLibrary::locate(std::string_view nameOrId) {
  if (!isSafeName(nameOrId)) return std::nullopt;
  for (std::size_t d = 0; d < dirs_.size(); ++d) {
    if (isId(nameOrId)) {
      const Index& index = indexOf(d);
      // An id is taken from the index without checking that the file exists; a missing file shows
      // up when loadWav tries to read it.
      if (auto it = index.files.find(nameOrId); it != index.files.end()) return it->second;
    } else {
      fs::path candidate = dirs_[d] / fs::path(std::string(nameOrId));
      std::error_code ec;
      if (fs::is_regular_file(candidate, ec)) return candidate;
    }
  }
  return std::nullopt;
}

std::shared_ptr<const AudioClip> ClipLibrary::get(std::string_view nameOrId) {
  if (nameOrId.empty()) return nullptr;
  // The stored value may be null, which means an earlier attempt failed and was already logged.
  if (auto it = clips_.find(nameOrId); it != clips_.end()) return it->second;
  std::shared_ptr<const AudioClip> clip;
  if (!isSafeName(nameOrId)) {
    log::warning("audio: sound name \"" + std::string(nameOrId) +
                 "\" must be a relative path inside a sound folder; it stays silent");
  } else if (auto file = locate(nameOrId)) {
    clip = loadWav(*file, std::string(nameOrId));
  } else {
    std::string where;
    for (const auto& d : dirs_) where += (where.empty() ? "" : ", ") + d.string();
    log::warning("audio: no sound \"" + std::string(nameOrId) + "\" in " +
                 (where.empty() ? std::string("(no sound folders set)") : where) +
                 "; it stays silent");
  }
  // Reached from all three branches above, so a refused or missing name is remembered as null.
  clips_.emplace(std::string(nameOrId), clip);
  return clip;
}

}  // namespace engine
