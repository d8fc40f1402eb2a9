// Content lookup: explicit flag, then environment, then next to the binary, then the build tree.
#include "app/Content.h"

#include <unistd.h>
#include <cstdlib>

namespace app {

namespace {
std::filesystem::path exeDir() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p.parent_path();
}
bool hasScenes(const std::filesystem::path& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::exists(p / "scenes" / "build.json", ec);
}
}  // namespace

ContentDirs findContent(const std::optional<std::filesystem::path>& override) {
  ContentDirs d;
  const char* env = std::getenv("FLETCH_CONTENT_DIR");
  const std::filesystem::path candidates[] = {override.value_or(""), env ? env : "",
                                              exeDir() / "../share/fletch/content",
                                              FLETCH_SOURCE_CONTENT_DIR};
  // A folder named on the command line is the one wanted: never quietly play another.
  if (override) {
    if (hasScenes(*override)) d.content = override->lexically_normal();
  } else {
    for (const auto& c : candidates)
      if (hasScenes(c)) {
        d.content = c.lexically_normal();
        break;
      }
  }
  const char* genEnv = std::getenv("FLETCH_GENERATED_DIR");
  const std::filesystem::path gens[] = {
      genEnv ? genEnv : "", exeDir() / "../share/fletch/generated", FLETCH_BUILD_GENERATED_DIR};
  for (const auto& g : gens) {
    std::error_code ec;
    if (!g.empty() && std::filesystem::exists(g, ec)) {
      d.generated = g.lexically_normal();
      break;
    }
  }
  return d;
}

}  // namespace app
