// The frame clock: scaled and unscaled time, time scale and frame count.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
  float deltaTime = 0;          // scaled seconds of this frame
  float unscaledDeltaTime = 0;  // real seconds of this frame
  float timeScale = 1;          // 0 freezes scaled time, delayed calls, waits and tweens
  double time = 0;              // scaled seconds since start
  double unscaledTime = 0;
  std::int64_t frameCount = 0;

  void advance(float realDelta) {
    unscaledDeltaTime = realDelta;
    deltaTime = realDelta * timeScale;
    time += deltaTime;
    unscaledTime += realDelta;
    ++frameCount;
  }
};

}  // namespace engine
