// The two ways to run the game: headless with fixed frames, or in a window.
#pragma once

#include "app/Content.h"
#include "app/Options.h"

namespace app {

int runHeadless(const Options& options, const ContentDirs& dirs);
int runWindowed(const Options& options, const ContentDirs& dirs);

}  // namespace app
