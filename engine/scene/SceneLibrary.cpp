// Build list and scene switching.
#include "engine/scene/SceneLibrary.h"

#include <algorithm>
#include <fstream>

#include "engine/log/Log.h"

namespace engine {

SceneLibrary::SceneLibrary(std::filesystem::path scenesDir) : dir_(std::move(scenesDir)) {
  const auto file = dir_ / "build.json";
  std::ifstream in(file);
  if (!in) {
    log::error("no scene build list at " + file.string());
    return;
  }
  try {
    const Json j = Json::parse(in, nullptr, true, true);
    for (const auto& s : j.at("scenes")) buildList_.push_back(s.get<std::string>());
  } catch (const std::exception& e) {
    log::error(file.string() + ": the build list must be {\"scenes\": [names]}: " + e.what());
    buildList_.clear();
  }
}

std::optional<int> SceneLibrary::indexOf(const std::string& name) const {
  auto it = std::find(buildList_.begin(), buildList_.end(), name);
  if (it == buildList_.end()) return std::nullopt;
  return static_cast<int>(it - buildList_.begin());
}

std::filesystem::path SceneLibrary::fileFor(const std::string& name) const {
  return dir_ / (name + ".json");
}

std::optional<std::string> SceneLibrary::resolve(const std::string& nameOrIndex) const {
  if (!nameOrIndex.empty() && std::all_of(nameOrIndex.begin(), nameOrIndex.end(), ::isdigit)) {
    const auto i = std::stoul(nameOrIndex);
    if (i < buildList_.size()) return buildList_[i];
    return std::nullopt;
  }
  if (indexOf(nameOrIndex)) return nameOrIndex;
  return std::nullopt;
}

bool SceneLibrary::open(World& world, const std::string& what) const {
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
  world.clearScene();
  world.setSceneName(sceneName);
  std::vector<SceneObject*> adopted = world.adoptRoots(std::move(built.roots));
  for (std::size_t i = 0; i < adopted.size(); ++i)
    if (built.keep[i] && adopted[i]) world.keepOnLoad(*adopted[i]);
  log::info("opened scene \"" + sceneName + "\"");
  return true;
}

}  // namespace engine
