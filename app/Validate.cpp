// Scene validation for CI and authors: every error printed, non-zero exit on any.
#include "app/Validate.h"

#include <cstdio>

#include "app/GameHost.h"
#include "engine/scene/SceneLibrary.h"

namespace app {

// Merges the two sources of paths, arguments or build list, into one list and validates it in
// order, once the classes are registered. Errors go to stderr and one verdict per file to stdout.
// An empty list exits with 2, so a run that checked nothing cannot pass as success.
int runValidate(const std::vector<std::string>& files, const ContentDirs& dirs) {
  registerAllClasses();
  std::vector<std::filesystem::path> todo(files.begin(), files.end());
  if (todo.empty()) {
    engine::SceneLibrary lib(dirs.content / "scenes");
    for (const auto& name : lib.buildList()) todo.push_back(lib.fileFor(name));
    if (todo.empty()) {
      std::fprintf(stderr, "validate: no scenes found under %s\n",
                   (dirs.content / "scenes").string().c_str());
      return 2;
    }
  }
  int bad = 0;
  for (const auto& f : todo) {
    const auto errors = engine::validateSceneFile(f);
    for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.toString().c_str());
    // Counts files, not errors: three problems in one file add 1.
    if (!errors.empty()) ++bad;
    std::printf("%s: %s\n", f.string().c_str(),
                errors.empty() ? "ok" : (std::to_string(errors.size()) + " problem(s)").c_str());
  }
  return bad == 0 ? 0 : 1;
}

}  // namespace app
