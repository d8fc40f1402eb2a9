/*
 * Turns the count of refusals in a row into a randomised pause, computed afresh on each call.
 */
#include "platform/push/RetryDelay.h"

#include <algorithm>

namespace platform {

// ceiling_ is built from the clamped first_, so first_ must stay declared before it.
RetryDelay::RetryDelay(std::chrono::milliseconds first, std::chrono::milliseconds ceiling)
    : first_(std::max(first, std::chrono::milliseconds(1))),
      ceiling_(std::max(ceiling, first_)),
      chance_(std::random_device{}()) {}

std::chrono::milliseconds RetryDelay::pause() {
  if (refusals_ == 0) return std::chrono::milliseconds(0);
  double step = static_cast<double>(first_.count());
  // With 5000 and 120000 ms, a sixth refusal doubles to 160000, then is cut to 120000.
  for (int i = 1; i < refusals_ && step < static_cast<double>(ceiling_.count()); ++i) step *= 2;
  step = std::min(step, static_cast<double>(ceiling_.count()));
  const double share = std::uniform_real_distribution<double>(0.75, 1.0)(chance_);
  return std::chrono::milliseconds(static_cast<long long>(step * share));
}

}  // namespace platform
