// Placeholder page buttons; they sound like every menu-side button.
#include "shell/PlaceholderPage.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "shell/LevelNumber.h"
#include "shell/SceneChange.h"
#include "shell/SharedFlags.h"
#include "shell/SoundSwitch.h"
#include "shell/loading.h"

// Turns the stored unlock counter into one level to offer. The label is written once, in start,
// while a click reads the counter again. Playing stores the level and world through SharedFlags
// before loading opens the scene, and gives loading a callback that puts the old pair back.
void PlaceholderPage::describe(engine::ClassBuilder& c) {
  c.field("backScene", &PlaceholderPage::backScene);
  c.field("playScene", &PlaceholderPage::playScene);
  c.field("selectedWorld", &PlaceholderPage::selectedWorld);
  c.field("unlockKey", &PlaceholderPage::unlockKey);
  c.field("lastLevel", &PlaceholderPage::lastLevel);
  c.field("playLabel", &PlaceholderPage::playLabel);
  c.method("OnBackClick", &PlaceholderPage::OnBackClick);
  c.method("OnPlayClick", &PlaceholderPage::OnPlayClick);
}

int PlaceholderPage::levelToPlay() const {
  // With lastLevel 13 a counter of 20 gives 13, and a missing one gives 1. The max keeps the upper
  // bound at 1 or more, since std::clamp needs low <= high.
  return std::clamp(engine::prefs().getInt(unlockKey, 1), 1, std::max(1, lastLevel));
}

void PlaceholderPage::start() {
  engine::log::info("scene \"" + world().sceneName() + "\" is a placeholder for now");
  if (playLabel) playLabel->text = "Play level " + std::to_string(levelToPlay());
}

void PlaceholderPage::OnBackClick() {
  shell::menuClick(world());
  shell::loadScene(world(), backScene, "PlaceholderPage");
}

void PlaceholderPage::OnPlayClick() {
  if (playScene.empty()) return;
  shell::menuClick(world());
  const int level = levelToPlay();
  // Checked before the choice is changed, so staying here keeps the old level and world.
  if (!SharedFlags::chooseLevel.provided()) {
    engine::log::error("PlaceholderPage: no level play in this build; staying here");
    return;
  }
  // Read before chooseLevel replaces them, and captured by value so the callback can outlive this
  // call.
  const int levelBefore = LevelNumber::current();
  const int worldBefore = SharedFlags::selectedWorld();
  SharedFlags::chooseLevel(level, selectedWorld);
  engine::log::info("PlaceholderPage: playing level " + std::to_string(level));
  loading::open(world(), playScene, "PlaceholderPage",
                [levelBefore, worldBefore] { SharedFlags::chooseLevel(levelBefore, worldBefore); });
}
