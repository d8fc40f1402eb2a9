// `fletch push JSON`: posts one notification to the configured push server and prints the
// service's answer, so a developer can reach the running game from a terminal.
#pragma once

#include "app/Content.h"
#include "app/Options.h"

namespace app {

// 0 when the service accepted it, 1 when it refused or could not be reached, 2 on bad input.
int runPush(const Options& options, const ContentDirs& dirs);

}  // namespace app
