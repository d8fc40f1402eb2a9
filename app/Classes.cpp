// The one list of modules whose component classes scene files may name: one call per folder.
#include "app/GameHost.h"
#include "engine/anim/Register.h"
#include "engine/audio/Register.h"
#include "engine/physics/Register.h"
#include "engine/ui/Register.h"
#include "engine/view/Register.h"
#include "gameplay/Register.h"
#include "motion/Register.h"
#include "platform/movie/Register.h"
#include "progression/Register.h"
#include "services/Register.h"
#include "shell/Register.h"

namespace app {

void registerAllClasses() {
  engine::registerViewClasses();
  engine::registerPhysicsClasses();
  engine::registerAnimClasses();
  engine::registerAudioClasses();
  engine::ui::registerUiClasses();
  platform::movie::registerMovieClasses();
  registerShellClasses();
  registerGameplayClasses();
  registerMotionClasses();
  registerProgressionClasses();
  registerServicesClasses();
}

}  // namespace app
