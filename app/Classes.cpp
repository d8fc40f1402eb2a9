// The one list of modules whose component classes scene files may name.
#include "app/GameHost.h"
#include "engine/anim/AnimClasses.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UiClasses.h"
#include "engine/view/Camera.h"
#include "engine/view/MeshRenderer.h"
#include "gameplay/Register.h"
#include "motion/Register.h"
#include "progression/Register.h"
#include "shell/Register.h"

namespace app {

void registerAllClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::registerViewClasses();
  engine::registerCameraClasses();
  engine::registerPhysicsClasses();
  engine::registerAnimClasses();
  engine::registerAudioClasses();
  engine::ui::registerUiClasses();
  registerGameplayClasses();
  registerMotionClasses();
  registerShellClasses();
  registerProgressionClasses();
}

}  // namespace app
