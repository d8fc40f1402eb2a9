// The class names scene files use for the level-play components.
#include "gameplay/Register.h"

#include "engine/core/Reflect.h"
#include "gameplay/GameManager.h"
#include "gameplay/Header.h"
#include "gameplay/HelpPopUp.h"
#include "gameplay/HitCounters.h"
#include "gameplay/LevelTargetDisplay.h"
#include "gameplay/ShotClasses.h"
#include "gameplay/UIManager.h"
#include "gameplay/levelController.h"
#include "gameplay/scaleAnim.h"
#include "gameplay/targetValue.h"

void registerGameplayClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ClassRegistry::instance();
  r.add<GameManager>("GameManager");
  r.add<levelController>("levelController");
  r.add<targetValue>("targetValue");
  r.add<bigBaloonController>("bigBaloonController");
  r.add<planeController>("planeController");
  r.add<planeTargetController>("planeTargetController");
  r.add<UIManager>("UIManager");
  r.add<Header>("Header");
  r.add<LevelTargetDisplay>("LevelTargetDisplay");
  r.add<scaleAnim>("scaleAnim");
  r.add<HelpPopUp>("HelpPopUp");
  // The draw, the arrow and the boards.
  registerShotClasses();
  // The continue offer's stand-in; the outcome pages register the real one.
}
