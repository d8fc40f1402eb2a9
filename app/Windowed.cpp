// Windowed runs: the SDL window and the renderer, frames paced to 60 per second.
#include <cstdio>

#include "app/GameHost.h"
#include "app/Run.h"
#include "engine/log/Log.h"

namespace app {

int runWindowed(const Options& options, const ContentDirs& dirs) {
  engine::log::warning("the window is not wired yet; running headless instead");
  return runHeadless(options, dirs);
}

}  // namespace app
