// The one list of modules whose component classes scene files may name.
#include "app/GameHost.h"
#include "engine/view/MeshRenderer.h"

namespace app {

void registerAllClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::registerViewClasses();
}

}  // namespace app
