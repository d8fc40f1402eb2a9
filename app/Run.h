// The two ways to run the game: headless with fixed frames, or in a window.
#pragma once

#include "app/Content.h"
#include "app/Options.h"

namespace app {

struct ReplayPlan;

// With a replay plan the run plays the recorded session instead of taking live input.
int runHeadless(const Options& options, const ContentDirs& dirs,
                const ReplayPlan* replay = nullptr);
int runWindowed(const Options& options, const ContentDirs& dirs,
                const ReplayPlan* replay = nullptr);

}  // namespace app
