// The class names scene files use for the level-play components: the level and its HUD, the
// draw, the arrow and the boards.
#include "gameplay/Register.h"

#include "engine/core/Reflect.h"
#include "gameplay/Arrow.h"
#include "gameplay/ArrowAimer.h"
#include "gameplay/BowBender.h"
#include "gameplay/CameraStraightAim.h"
#include "gameplay/ContinueOffer.h"
#include "gameplay/GameManager.h"
#include "gameplay/Header.h"
#include "gameplay/HelpPopUp.h"
#include "gameplay/HitCounters.h"
#include "gameplay/LevelTargetDisplay.h"
#include "gameplay/TargetBoard.h"
#include "gameplay/TargetBoard2.h"
#include "gameplay/TimeUpTrigger.h"
#include "gameplay/UIManager.h"
#include "gameplay/bowSelection.h"
#include "gameplay/levelController.h"
#include "gameplay/scaleAnim.h"
#include "gameplay/targetValue.h"
#include "shell/LevelNumber.h"
#include "shell/SharedFlags.h"

void registerGameplayClasses() {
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
  r.add<CameraStraightAim>("CameraStraightAim");
  r.add<ArrowAimer>("ArrowAimer");
  r.add<bowSelection>("bowSelection");
  r.add<BowBender>("BowBender");
  r.add<Arrow>("Arrow");
  r.add<TargetBoard>("TargetBoard");
  r.add<TargetBoard2>("TargetBoard2");
  r.add<TimeUpTrigger>("TimeUpTrigger");
  // The sound layer's level music follows the level being played.
  LevelNumber::current.provide([] { return GameManager::lvlNumber; });
  // The shell (the menu, the map placeholder) sets these through its slots.
  SharedFlags::chooseLevel.provide([](int level, int world) {
    GameManager::lvlNumber = level;
    GameManager::selectedWorld = world;
  });
  SharedFlags::selectedWorld.provide([] { return GameManager::selectedWorld; });
  SharedFlags::cameFromStarting.provide([] { GameManager::isCameFromStarting = true; });
}
