// fletch: the game in a window, or headless for tests and demos, the scene validator, or the
// class reference.
#include <cstdio>

#include "app/ClassList.h"
#include "app/Content.h"
#include "app/GameHost.h"
#include "app/Options.h"
#include "app/PushCommand.h"
#include "app/Run.h"
#include "app/SessionTape.h"
#include "app/Validate.h"
#include "engine/log/Log.h"
#include "platform/runtime/Runtime.h"

// Parses the command line into options, then hands control to exactly one runner, whose result
// becomes the exit code. Help, version and the class listing are answered before the content
// folder is looked up, so they work without one. Failures found here, in the options, the content
// folder or the replay plan, go to stderr and return 2.
int main(int argc, char** argv) {
  platform::prepareRuntime();
  std::string error;
  auto options = app::parseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "fletch: %s\n\n%s", error.c_str(), app::usageText());
    return 2;
  }
  if (options->help) {
    std::printf("%s", app::usageText());
    return 0;
  }
  if (options->version) {
    std::printf("%s\n", app::versionText());
    return 0;
  }
  if (options->classes) return app::runClasses();
  std::optional<std::filesystem::path> contentFlag;
  if (options->content) contentFlag = *options->content;
  const app::ContentDirs dirs = app::findContent(contentFlag);
  // contentFlag tells a wrong --content apart from a search that found nothing, so each gets its
  // own message.
  if (dirs.content.empty() && contentFlag) {
    std::fprintf(stderr,
                 "fletch: --content \"%s\" is not a content folder (no scenes/build.json)\n",
                 contentFlag->c_str());
    return 2;
  }
  if (dirs.content.empty()) {
    std::fprintf(stderr,
                 "fletch: cannot find the content folder (scenes/build.json); use --content\n");
    return 2;
  }
  // Validation wins if push is also set, and both return before any replay is planned.
  if (options->validate) return app::runValidate(options->validateFiles, dirs);
  if (options->push) return app::runPush(*options, dirs);
  // A replay is headless unless asked for a window.
  const bool headless = options->headless || options->demo || (options->replay && !options->window);
  // Set before the log lines below, so they follow the headless console setting too. A demo stays
  // headless even when a window is asked for; a replay does not.
  if (headless) engine::log::setConsole(engine::log::Console::Stdout);
  std::optional<app::ReplayPlan> replay;
  if (options->replay) {
    replay = app::planReplay(*options->replay, *options, error);
    if (!replay) {
      std::fprintf(stderr, "fletch: cannot replay: %s\n", error.c_str());
      return 2;
    }
  }
  // A log sent with a bug report says which build wrote it.
  engine::log::info(std::string(app::versionText()) + ", content from " + dirs.content.string());
  if (replay)
    engine::log::info("replay: " + *options->replay + ", the store rebuilt in " +
                      replay->dataDir.string());
  // Points into the local replay, which outlives both runners; null means there is no replay.
  const app::ReplayPlan* plan = replay ? &*replay : nullptr;
  if (headless) return app::runHeadless(*options, dirs, plan);
  return app::runWindowed(*options, dirs, plan);
}
