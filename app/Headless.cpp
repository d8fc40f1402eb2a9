// Headless runs: exactly 1/60 s per frame, no window, the log on stdout.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/FrameStats.h"
#include "app/GameHost.h"
#include "app/Run.h"
#include "engine/log/Log.h"
#include "engine/record/Recorder.h"

namespace app {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kDefaultFrames = 600;
constexpr int kAutoplayFrames = 1'000'000;
}  // namespace

int runHeadless(const Options& options, const ContentDirs& dirs, const ReplayPlan* replay) {
  engine::log::setConsole(engine::log::Console::Stdout);
  if (options.demo)
    engine::log::info("headless demo: no display was found, so the game plays itself for " +
                      std::to_string(options.frames.value_or(kDefaultFrames)) + " frames");
  GameHost host(options, dirs, replay);
  if (options.record) {
    std::string error;
    auto sink = engine::record::FileSink::open(*options.record, error);
    if (!sink) {
      engine::log::error(error);
      return 2;
    }
    host.record(std::move(sink));
  }
  // No window, but the same layout and pointer scaling a window of that size would get. A
  // replay gets the recorded screen instead.
  if (options.size && !replay) {
    engine::InputEvent screen;
    screen.kind = engine::InputEvent::Kind::Screen;
    screen.value = {float(options.size->width), float(options.size->height)};
    host.deliver(screen);
  }
  if (!host.startupProblem().empty()) engine::log::error(host.startupProblem());
  if (!host.start()) return 1;
  // The bot stops the run once it has played the last level, so it needs no frame count; a
  // replay plays the frames it recorded.
  std::int64_t frames =
      options.frames.value_or(options.autoplay ? kAutoplayFrames : kDefaultFrames);
  if (replay)
    frames = options.frames ? std::min<std::int64_t>(*options.frames, host.tape()->replayFrames())
                            : host.tape()->replayFrames();
  std::int64_t ran = 0;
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
  const bool tapeOk = host.finishTape();
  // An autoplay that lost a level is a failure CI must see; so is a replay that went astray.
  if (host.autoplay() && host.autoplay()->levelsWon() < host.autoplay()->levelsPlayed()) return 1;
  return tapeOk ? 0 : 1;
}

}  // namespace app
