// Each marker hands its object's root to the world's keep-on-load list.
#include "shell/SurvivalMarkers.h"

#include "engine/core/World.h"

void dontDestroy::awake() {
  world().keepOnLoad(object());
}

void DontDestroyObj::start() {
  world().keepOnLoad(object());
}

void DontDestroyy::start() {
  world().keepOnLoad(object());
}
