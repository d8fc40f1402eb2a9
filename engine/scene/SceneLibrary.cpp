// Build list and scene switching.
#include "engine/scene/SceneLibrary.h"

#include <algorithm>
#include <charconv>

#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"

namespace engine {

// Reads the list of scene names and switches the world between scenes. build.json is read once, on
// construction, and its order fixes the numeric indexes; a missing or malformed list is logged and
// leaves the list empty. A request goes through open, which turns a name or index into a file, and
// on to openSceneFile, which builds the new scene in full before the old one is cleared. The world
// reaches open through the loader that install registers.
SceneLibrary::SceneLibrary(std::filesystem::path scenesDir) : dir_(std::move(scenesDir)) {
  const auto file = dir_ / "build.json";
  std::string problem;
  const auto text = io::readFile(file, SceneLimits::kMaxFileBytes, problem);
  if (!text) {
    log::error("no scene build list at " + file.string() + ": " + problem);
    return;
  }
  const io::JsonResult j = io::parseJson(*text);
  const Json* scenes =
      j.ok() && j.value.is_object() && j.value.contains("scenes") ? &j.value["scenes"] : nullptr;
  const bool allNames =
      scenes && scenes->is_array() &&
      std::all_of(scenes->begin(), scenes->end(), [](const Json& s) { return s.is_string(); });
  if (!allNames) {
    log::error(file.string() + ": the build list must be {\"scenes\": [names]}" +
               (j.ok() ? std::string() : ": " + j.problem));
    return;
  }
  for (const auto& s : *scenes) buildList_.push_back(s.get<std::string>());
}

std::optional<int> SceneLibrary::indexOf(const std::string& name) const {
  auto it = std::find(buildList_.begin(), buildList_.end(), name);
  if (it == buildList_.end()) return std::nullopt;
  return static_cast<int>(it - buildList_.begin());
}

std::filesystem::path SceneLibrary::fileFor(const std::string& name) const {
  return dir_ / (name + ".json");
}

// Text made only of digits is an index, never a name: "2" and "02" both give the third scene, even
// if some scene is called "2".
std::optional<std::string> SceneLibrary::resolve(const std::string& nameOrIndex) const {
  if (!nameOrIndex.empty() && std::all_of(nameOrIndex.begin(), nameOrIndex.end(),
                                          [](char c) { return c >= '0' && c <= '9'; })) {
    // More digits than any number holds is simply an index past the end.
    std::size_t i = 0;
    const auto [end, ec] =
        std::from_chars(nameOrIndex.data(), nameOrIndex.data() + nameOrIndex.size(), i);
    // On overflow from_chars leaves i at 0, so without the ec test an overlong number would open
    // the first scene.
    if (ec == std::errc() && end == nameOrIndex.data() + nameOrIndex.size() &&
        i < buildList_.size())
      return buildList_[i];
    return std::nullopt;
  }
  if (indexOf(nameOrIndex)) return nameOrIndex;
  return std::nullopt;
}

bool SceneLibrary::open(World& world, const std::string& what) const {
  // A path ending in .json skips the build list and is used as given, not under dir_;
  // "levels/Boss.json" opens as scene "Boss".
  if (what.size() > 5 && what.ends_with(".json")) {
    const std::filesystem::path file(what);
    return openSceneFile(world, file, file.stem().string());
  }
  const auto name = resolve(what);
  if (!name) {
    log::error("cannot open scene \"" + what + "\": it is not in the build list; staying in \"" +
               world.sceneName() + "\"");
    return false;
  }
  return openSceneFile(world, fileFor(*name), *name);
}

void SceneLibrary::install(World& world) const {
  // Captures this, so the library must stay alive at the same address for as long as the world may
  // call the loader.
  world.setSceneLoader([this](World& w, const std::string& what) { return open(w, what); });
}

bool openSceneFile(World& world, const std::filesystem::path& file, const std::string& sceneName) {
  std::vector<LoadError> errors;
  auto doc = SceneDocument::read(file, errors);
  BuiltScene built;
  if (doc && errors.empty()) {
    built = buildScene(world, doc);
    errors = std::move(built.errors);
  }
  if (!errors.empty()) {
    for (const auto& e : errors) log::error(e.toString());
    log::error("scene \"" + sceneName + "\" refused (" + std::to_string(errors.size()) +
               " problem" + (errors.size() == 1 ? "" : "s") + "); staying in \"" +
               world.sceneName() + "\"");
    return false;
  }
  // The old scene is cleared before the new roots join, so clearing cannot take them too. Adopted
  // roots are matched to built.keep by index; the flags are still there because only the roots
  // were moved.
  world.clearScene();
  world.setSceneName(sceneName);
  std::vector<SceneObject*> adopted = world.adoptRoots(std::move(built.roots));
  for (std::size_t i = 0; i < adopted.size(); ++i)
    if (built.keep[i] && adopted[i]) world.keepOnLoad(*adopted[i]);
  log::info("opened scene \"" + sceneName + "\"");
  return true;
}

}  // namespace engine
