// Start-up of one run: class tables, progress store, scene library, first scene.
#include "app/GameHost.h"

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SqlitePrefs.h"

namespace app {

GameHost::GameHost(const Options& options, ContentDirs dirs)
    : options_(options), dirs_(std::move(dirs)) {
  registerAllClasses();
  std::optional<std::filesystem::path> dataDir;
  if (options_.dataDir) dataDir = *options_.dataDir;
  auto store = engine::openDefaultPrefs(dataDir);
  if (store) {
    if (auto problem = store->openProblem()) startupProblem_ = *problem;
    engine::setPrefs(std::move(store));
  }
  world_ = std::make_unique<engine::World>();
  scenes_ = std::make_unique<engine::SceneLibrary>(dirs_.content / "scenes");
  scenes_->install(*world_);
}

GameHost::~GameHost() {
  world_.reset();
}

bool GameHost::start() {
  const std::string first = options_.scene.value_or("0");
  if (!scenes_->open(*world_, first)) {
    engine::log::error("the first scene \"" + first + "\" could not be opened");
    return false;
  }
  return true;
}

}  // namespace app
