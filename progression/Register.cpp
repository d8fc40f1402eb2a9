// The class names scene files use for the level outcome pages.
#include "progression/Register.h"

#include "engine/core/Reflect.h"
#include "progression/CharacterUI.h"
#include "progression/Fail.h"
#include "progression/LevelComplete.h"
#include "progression/Resultmanager.h"
#include "progression/SaveMe.h"

void registerProgressionClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ClassRegistry::instance();
  r.add<LevelComplete>("LevelComplete");
  r.add<CharacterUI>("CharacterUI");
  r.add<Fail>("Fail");
  r.add<Resultmanager>("Resultmanager");
  r.add<SaveMeBackdrop>("SaveMeBackdrop");
  // Until level play stops registering it, the name is already taken.
  if (!r.find("SaveMe")) r.add<SaveMe>("SaveMe");
}
