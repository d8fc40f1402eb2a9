// The browser host: the page owns the loop (one call per animation frame), the game steps at most
// 60 times a second whatever the display's rate, and saved storage is copied after each frame.
#include <emscripten.h>

#include <memory>

#include "engine/log/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/web/StorageSync.h"

namespace platform {
namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

struct Loop {
  std::function<bool()> frame;
  bool paced = true;
  double last = 0;
  double owed = 0;  // time not yet stepped, in ms
};

std::unique_ptr<Loop>& theLoop() {
  static std::unique_ptr<Loop> loop;
  return loop;
}

void tick(void*) {
  Loop& loop = *theLoop();
  if (loop.paced) {
    // Several of the game's counters advance per frame, so a 120 Hz display must not run the
    // game twice as fast: skip animation frames until 1/60 s is owed.
    const double now = emscripten_get_now();
    loop.owed += now - loop.last;
    loop.last = now;
    if (loop.owed < kFrameMs - 2.0) return;
    loop.owed = loop.owed > 2 * kFrameMs ? 0 : loop.owed - kFrameMs;
    if (loop.owed < 0) loop.owed = 0;
  }
  const double start = emscripten_get_now();
  const bool more = loop.frame();
  web::flushStorage();
  // The page's frame rate alone cannot tell our own work from the browser's drawing of it (a
  // software WebGL draws in another process, after this returns): keep both for the page to read.
  // clang-format off
  EM_ASM({
    var s = Module.fletchFrames || (Module.fletchFrames = {count: 0, busyMs: 0});
    s.count++;
    s.busyMs += $0;
  }, emscripten_get_now() - start);
  // clang-format on
  if (!more) {
    emscripten_cancel_main_loop();
    theLoop().reset();
    engine::log::info("the game has ended; reload the page to play again");
  }
}

}  // namespace

void prepareRuntime() {
  web::watchDatabaseWrites();
}

WindowOptions defaultWindowOptions() {
  // "auto" follows the renderer, as on the desktop: the browser names the device under WebGL
  // where it may, so a software one (SwiftShader) gets the medium level; one that hides it is
  // taken for a GPU.
  return WindowOptions{};
}

void runFrameLoop(std::function<bool()> frame, bool paced) {
  auto loop = std::make_unique<Loop>();
  loop->frame = std::move(frame);
  loop->paced = paced;
  loop->last = emscripten_get_now();
  theLoop() = std::move(loop);
  emscripten_set_main_loop_arg(tick, nullptr, 0, 0);
}

}  // namespace platform
