// Headless runs: exactly 1/60 s per frame, no window, the log on stdout.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/FrameStats.h"
#include "app/GameHost.h"
#include "app/Run.h"
#include "app/ScreenFit.h"
#include "engine/log/Log.h"

namespace app {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kDefaultFrames = 600;
constexpr int kAutoplayFrames = 1'000'000;
}  // namespace

int runHeadless(const Options& options, const ContentDirs& dirs) {
  engine::log::setConsole(engine::log::Console::Stdout);
  if (options.demo)
    engine::log::info("headless demo: no display was found, so the game plays itself for " +
                      std::to_string(options.frames.value_or(kDefaultFrames)) + " frames");
  GameHost host(options, dirs);
  // No window, but the same layout and pointer scaling a window of that size would get.
  if (options.size)
    fitScreen(host.world(), {float(options.size->width), float(options.size->height)});
  if (!host.startupProblem().empty()) engine::log::error(host.startupProblem());
  if (!host.start()) return 1;
  // The bot stops the run once it has played the last level, so it needs no frame count.
  const int frames = options.frames.value_or(options.autoplay ? kAutoplayFrames : kDefaultFrames);
  int ran = 0;
  FrameStats stats;
  while (ran < frames && !host.world().quitRequested() &&
         !(host.autoplay() && host.autoplay()->finished())) {
    const auto start = std::chrono::steady_clock::now();
    host.step(kFrame);
    ++ran;
    if (options.stats) {
      const std::chrono::duration<double, std::milli> spent =
          std::chrono::steady_clock::now() - start;
      stats.add(host.world().sceneName(), spent.count());
    }
  }
  if (host.autoplay() && !host.autoplay()->finished())
    engine::log::info(host.autoplay()->summary() + " (stopped before the last level)");
  if (options.stats) std::fputs(stats.report().c_str(), stdout);
  engine::log::info(
      std::string(host.world().quitRequested() ? "the game quit" : "headless run finished") +
      " after " + std::to_string(ran) + " frames in scene \"" + host.world().sceneName() + "\"");
  // An autoplay that lost a level is a failure CI must see.
  if (host.autoplay() && host.autoplay()->levelsWon() < host.autoplay()->levelsPlayed()) return 1;
  return 0;
}

}  // namespace app
