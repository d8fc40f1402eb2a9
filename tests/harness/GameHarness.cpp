// Scenario harness: the same start-up as the game, minus the window and the disk store.
#include "tests/harness/GameHarness.h"

#include "app/GameHost.h"
#include "engine/prefs/CachedPrefs.h"
#include "engine/prefs/Prefs.h"

namespace testing_support {

GameHarness::GameHarness() {
  engine::log::setConsole(engine::log::Console::Off);
  app::registerAllClasses();
  engine::setPrefs(std::make_unique<engine::MemoryPrefs>());
  world_ = std::make_unique<engine::World>();
  scenes_ =
      std::make_unique<engine::SceneLibrary>(std::string(FLETCH_HARNESS_CONTENT_DIR) + "/scenes");
  scenes_->install(*world_);
  world_->system<engine::Pointer>();
}

GameHarness::~GameHarness() {
  world_.reset();
}

bool GameHarness::open(const std::string& sceneOrFile) {
  return scenes_->open(*world_, sceneOrFile);
}

void GameHarness::step(int frames) {
  for (int i = 0; i < frames; ++i) world_->step(kFrame);
}

void GameHarness::press(glm::vec2 at) {
  last_ = at;
  pointer().pushDown(pointer().fromReference(at));
}

void GameHarness::moveTo(glm::vec2 to) {
  last_ = to;
  pointer().pushMove(pointer().fromReference(to));
}

void GameHarness::release() {
  pointer().pushUp(pointer().fromReference(last_));
}

void GameHarness::drag(glm::vec2 from, glm::vec2 to, int frames) {
  press(from);
  step();
  for (int i = 1; i <= frames; ++i) {
    moveTo(from + (to - from) * (static_cast<float>(i) / frames));
    step();
  }
}

void GameHarness::back() {
  pointer().pushBack();
}

}  // namespace testing_support
