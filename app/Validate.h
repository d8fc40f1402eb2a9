// `fletch validate`: checks scene files and reports every problem.
#pragma once

#include <string>
#include <vector>

#include "app/Content.h"

namespace app {

// Checks the given files, or every scene of the build list when none are given. Returns the
// process exit code: 0 when all are clean.
int runValidate(const std::vector<std::string>& files, const ContentDirs& dirs);

}  // namespace app
