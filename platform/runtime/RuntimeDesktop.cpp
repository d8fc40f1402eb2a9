// The desktop host: nothing to prepare, the window as configured, and a loop that sleeps out what
// is left of each 1/60 s where vsync does not pace it already (offscreen, some drivers).
#include <chrono>
#include <thread>

#include "platform/runtime/Runtime.h"

namespace platform {

void prepareRuntime() {}

WindowOptions defaultWindowOptions() {
  return {};
}

void runFrameLoop(std::function<bool()> frame, bool paced) {
  using Clock = std::chrono::steady_clock;
  const auto target = std::chrono::duration<double>(1.0 / 60.0);
  for (;;) {
    const auto start = Clock::now();
    if (!frame()) return;
    const auto spent = Clock::now() - start;
    if (paced && spent < target) std::this_thread::sleep_for(target - spent);
  }
}

}  // namespace platform
