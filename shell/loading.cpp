// The loading scene's bar and its hand-over to the target scene.
#include "shell/loading.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "shell/BGSoundManager.h"
#include "shell/SceneChange.h"

void loading::describe(engine::ClassBuilder& c) {
  c.field("loadFillBar", &loading::loadFillBar);
  c.method("loadNextScene", &loading::loadNextScene);
  c.method("tweenOnUpdateCallBack", &loading::tweenOnUpdateCallBack);
}

void loading::awake() {
  // The change of scene is silent; the next scene starts its own music.
  BGSoundManager::Instance(world())->StopPlaying();
}

void loading::start() {
  tweenOnUpdateCallBack(0.0f);
  engine::tween::value(object(), 0.0f, 1.0f, kSeconds)
      .ease("out-quad")
      .onUpdate("tweenOnUpdateCallBack");
  invoke("loadNextScene", kSeconds);
}

void loading::tweenOnUpdateCallBack(float newValue) {
  if (loadFillBar) loadFillBar->fillAmount = newValue;
}

void loading::loadNextScene() {
  const std::string target = sceneName;
  engine::log::info("loading: opening \"" + target + "\"");
  engine::World& w = world();
  w.requestScene(target, [&w, target](bool opened) {
    if (opened || target == "Menu") {
      if (!opened) engine::log::error("loading: \"Menu\" could not be opened either");
      return;
    }
    // A target that cannot open would leave the player on a full bar for ever.
    engine::log::error("loading: \"" + target + "\" could not be opened; going to \"Menu\"");
    sceneName = "Menu";
    w.requestScene("Menu");
  });
}

void loading::open(engine::World& world, const std::string& target, std::string_view caller,
                   std::function<void()> undo) {
  const std::string before = sceneName;
  sceneName = target;
  shell::loadScene(world, "loading", caller, [before, target, undo = std::move(undo)] {
    // A second writer in the same frame replaces this request: its target stays.
    if (sceneName == target) sceneName = before;
    if (undo) undo();
  });
}
