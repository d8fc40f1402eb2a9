// Intro to loading to menu.
#include "shell/FirstSceneController.h"

#include "shell/loading.h"

// One timed call, booked in start by method name, hands the app over to loading with Menu as the
// target.
void FirstSceneController::describe(engine::ClassBuilder& c) {
  c.method("loadNxtScene", &FirstSceneController::loadNxtScene);
}

void FirstSceneController::start() {
  invoke("loadNxtScene", kSeconds);
}

void FirstSceneController::loadNxtScene() {
  loading::open(world(), "Menu", "FirstSceneController");
}
