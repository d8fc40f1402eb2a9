// The class names scene files use for the shot's components.
#include "gameplay/ShotClasses.h"

#include "engine/core/Reflect.h"
#include "gameplay/Arrow.h"
#include "gameplay/ArrowAimer.h"
#include "gameplay/BowBender.h"
#include "gameplay/CameraStraightAim.h"
#include "gameplay/TargetBoard.h"
#include "gameplay/TargetBoard2.h"
#include "gameplay/TimeUpTrigger.h"
#include "gameplay/bowSelection.h"

// Registers the shot's component classes under the names that scene files use. A static flag lets
// only the first call reach the registry.
void registerShotClasses() {
  static bool done = false;
  if (done) return;
  // Lives for the whole run and is shared by all callers, so a second call returns before adding
  // anything.
  done = true;
  auto& r = engine::ClassRegistry::instance();
  r.add<CameraStraightAim>("CameraStraightAim");
  r.add<ArrowAimer>("ArrowAimer");
  r.add<bowSelection>("bowSelection");
  r.add<BowBender>("BowBender");
  r.add<Arrow>("Arrow");
  r.add<TargetBoard>("TargetBoard");
  r.add<TargetBoard2>("TargetBoard2");
  r.add<TimeUpTrigger>("TimeUpTrigger");
}
