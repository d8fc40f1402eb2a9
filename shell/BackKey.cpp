// The back-key table and its reading of what is showing.
#include "shell/BackKey.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "engine/log/Log.h"
#include "shell/ByName.h"
#include "shell/SceneChange.h"

namespace {

enum class Act { Call, Load, Nothing };

// `scene` is a scene name, a prefix ending in '*', or "*" for every scene. `showing` names a
// page by the class of its component, "Class.Field" for a page a component points at, or is
// empty. A Call goes to the first component of class `target`.
struct Row {
  const char* scene;
  const char* showing;
  Act act;
  const char* target;
  const char* method;
};

constexpr Row kTable[] = {
    // A page on top closes first.
    {"*", "NativeDialogBox", Act::Call, "NativeDialogBox", "OnBack"},
    {"*", "RateManager.Rateobjj", Act::Call, "RateManager", "CloseRate"},
    {"*", "ExitPopUp", Act::Call, "ExitPopUp", "Close"},
    {"startup", "GamePromotion.GamePromotion_obj", Act::Call, "GamePromotion", "CloseMenuad"},
    {"Menu", "Settings", Act::Call, "Settings", "OnCloseClick"},
    {"Menu", "RecordsPage", Act::Call, "RecordsPage", "Close"},
    {"LevelSelection", "Upgrade", Act::Call, "Upgrade", "CloseAnim"},
    {"LevelSelection", "characterSelection", Act::Call, "characterSelection", "Close"},
    {"level*", "HelpPopUp", Act::Call, "HelpPopUp", "Close"},
    {"level*", "UIManager.Pause", Act::Call, "UIManager", "OnpauseExit"},
    // Back on the continue offer declines it; on a result page it goes home. The objective
    // board waits for its tap.
    {"level*", "SaveMe", Act::Call, "SaveMe", "Close"},
    {"level*", "LevelComplete", Act::Call, "LevelComplete", "OnHomeClick"},
    {"level*", "Fail", Act::Call, "Fail", "OnHomeClick"},
    {"level*", "LevelTargetDisplay", Act::Nothing, "", ""},
    {"level*", "UIManager", Act::Call, "UIManager", "OnPauseClick"},
    // Then the scene's own step back.
    {"Menu", "", Act::Call, "ExitPopUp", "Open"},
    {"*", "PlaceholderPage", Act::Call, "PlaceholderPage", "OnBackClick"},
    {"LevelSelection", "", Act::Load, "Menu", ""},
    {"AdsTest", "", Act::Load, "Menu", ""},
    {"MenuScene", "", Act::Load, "Menu", ""},
    // The start-up chain (start-up, intro, loading) cannot be skipped.
};

bool sceneMatches(std::string_view pattern, std::string_view scene) {
  if (pattern == "*") return true;
  if (pattern.ends_with('*')) return scene.starts_with(pattern.substr(0, pattern.size() - 1));
  return pattern == scene;
}

// A page the component of that class points at through one of its fields, showing or not.
bool fieldPageShowing(engine::World& world, std::string_view className, std::string_view field) {
  engine::Component* c = shell::findByClass(world, className);
  if (!c) return false;
  const engine::FieldInfo* info = c->classInfo().field(field);
  if (!info) return false;
  const engine::Json path = info->write(*c);
  if (!path.is_string()) return false;
  engine::SceneObject* page = world.find(path.get<std::string>());
  return page && page->activeInHierarchy();
}

bool showing(engine::World& world, std::string_view what) {
  if (what.empty()) return true;
  const auto dot = what.find('.');
  if (dot != std::string_view::npos)
    return fieldPageShowing(world, what.substr(0, dot), what.substr(dot + 1));
  return shell::findByClass(world, what) != nullptr;
}

}  // namespace

void BackKey::describe(engine::ClassBuilder& c) {
  c.method("OnBack", &BackKey::OnBack);
}

void BackKey::update() {
  if (world().system<engine::Pointer>().backPressed()) OnBack();
}

void BackKey::OnBack() {
  engine::World& w = world();
  const std::string scene = w.sceneName();
  for (const Row& row : kTable) {
    if (!sceneMatches(row.scene, scene) || !showing(w, row.showing)) continue;
    switch (row.act) {
      case Act::Call:
        // Two pages of one class (Awards and Scores): the one showing is the one to close.
        if (engine::Component* shown = shell::findByClass(w, row.target);
            shown && shown->call(row.method))
          return;
        shell::callByClass(w, row.target, row.method, "BackKey");
        return;
      case Act::Load:
        shell::loadScene(w, row.target, "BackKey");
        return;
      case Act::Nothing:
        engine::log::info(std::string("BackKey: back does nothing while ") + row.showing +
                          " is showing");
        return;
    }
  }
  engine::log::info("BackKey: back does nothing in \"" + scene + "\"");
}
