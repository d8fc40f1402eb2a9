// Wakes the arrangement of the current level number; a number with no arrangement sends the
// player back rather than leaving an empty level.
#include "gameplay/levelController.h"

#include <string>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "gameplay/GameManager.h"

void levelController::describe(engine::ClassBuilder& c) {
  c.field("levels", &levelController::levels);
  c.field("startIndex", &levelController::startIndex);
}

void levelController::awake() {
  const long index = static_cast<long>(GameManager::lvlNumber) - startIndex;
  if (index >= 0 && index < static_cast<long>(levels.size())) {
    if (engine::SceneObject* arrangement = levels[static_cast<std::size_t>(index)].get()) {
      arrangement->setActive(true);
      return;
    }
  }
  engine::log::error("levelController: level " + std::to_string(GameManager::lvlNumber) +
                     " has no arrangement in scene \"" + world().sceneName() +
                     "\" (it holds levels " + std::to_string(startIndex) + " to " +
                     std::to_string(startIndex + static_cast<long>(levels.size()) - 1) +
                     "); going back to level selection");
  startRoutine(leaveForMissingLevel());
}

// Level selection first, the menu while level selection is not built; a scene request that
// could not be carried out leaves this scene running, which is how the next one is tried.
engine::Routine levelController::leaveForMissingLevel() {
  const std::string here = world().sceneName();
  for (const char* scene : {"LevelSelection", "Menu"}) {
    world().requestScene(scene);
    engine::World& w = world();
    co_await engine::until([&w] { return !w.sceneRequested(); });
  }
  engine::log::error(
      "levelController: neither \"LevelSelection\" nor \"Menu\" could be opened; "
      "staying in \"" +
      here + "\" with no level");
}
