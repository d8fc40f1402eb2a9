// The level map scene opened headless with a chosen stored progress, and the screen point of
// an icon as the map camera shows it.
#pragma once

#include <string>

#include "engine/prefs/Prefs.h"
#include "engine/view/Camera.h"
#include "progression/SelectLevel.h"
#include "progression/Upgrade.h"
#include "progression/characterSelection.h"
#include "shell/PrefKeys.h"
#include "tests/flow/FlowFixture.h"

namespace map_test {

class Map : public flow_test::Flow {
 public:
  // Opens the map in a world; the character page that opens over it at once is closed
  // unless asked to stay.
  void openMap(int world, bool keepCharacterPage = false) {
    GameManager::selectedWorld = world;
    ASSERT_TRUE(game.open("LevelSelection")) << game.log().dump();
    game.step();
    if (!keepCharacterPage) {
      characterSelection::mee->hidePage();
    }
    game.step(90);  // the map has slid in and the buttons have popped up
  }
  SelectLevel& map() { return *SelectLevel::mee; }
  bool iconOpen(int n) { return map().Icon[static_cast<std::size_t>(n - 1)]->activeInHierarchy(); }
  int openIcons() {
    int open = 0;
    for (int n = 1; n <= 50; ++n) open += iconOpen(n) ? 1 : 0;
    return open;
  }
  // Where the icon's disc shows on the 1280x720 screen.
  glm::vec2 screenOf(int n) {
    engine::SceneObject* icon = map().Icon[static_cast<std::size_t>(n - 1)].get();
    const glm::vec3 p = engine::activeCamera(world())->worldToScreenPoint(
        icon->find("Body/Disc")->transform().position() + glm::vec3{0, 0.5f, 0});
    return {p.x, p.y};
  }
  void tapAt(glm::vec2 at) {
    game.press(at);
    game.step();
    game.release();
    game.step();
  }
  void store(std::string_view key, int value) { engine::prefs().setInt(key, value); }
};

}  // namespace map_test
