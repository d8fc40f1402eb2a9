// Pumping like a frame loop until something holds, for tests of adapters with worker threads.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// False if the condition still fails after the limit, which only guards against a hang and is
// never a speed check.
inline bool pumpUntil(const std::function<void()>& pump, const std::function<bool()>& condition,
                      std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    pump();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace testing_support
