// The class names scene files use for the path follower and the target and scenery motions.
#include "motion/Register.h"

#include "engine/core/Reflect.h"
#include "motion/PathManager.h"
#include "motion/SceneryMotions.h"
#include "motion/TargetAnimate.h"
#include "motion/TargetAnimate2.h"
#include "motion/carController.h"
#include "motion/hoMove.h"

void registerMotionClasses() {
  auto& r = engine::ClassRegistry::instance();
  r.add<PathManager>("PathManager");
  r.add<hoMove>("hoMove");
  r.add<TargetAnimate>("TargetAnimate");
  r.add<TargetAnimate2>("TargetAnimate2");
  r.add<carController>("carController");
  r.add<topDownAnim>("topDownAnim");
  r.add<shipANimation>("shipANimation");
  r.add<wheelCraneAnim>("wheelCraneAnim");
  r.add<EnviMover>("EnviMover");
  r.add<Translation>("Translation");
  r.add<Rotational>("Rotational");
  r.add<hideMesh>("hideMesh");
}
