// The bot's forecast against motions like the levels' own: it must foresee exactly what it
// calls sure, and must not take a target waiting at a stop for one that repeats every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <numbers>

#include "app/AutoplayForecast.h"

namespace {

using Motion = std::function<glm::vec3(int)>;

// A slider: 120 frames across, a 150-frame stop, 120 back, another stop.
glm::vec3 slider(int f) {
  const int t = f % 540;
  auto x = [](int s) { return -9.0f + 18.0f * static_cast<float>(s) / 120.0f; };
  if (t < 120) return {x(t), 2, 40};
  if (t < 270) return {9, 2, 40};
  if (t < 390) return {x(120 - (t - 270)), 2, 40};
  return {-9, 2, 40};
}

// A balloon swaying up and down on an in-out-sine ping-pong of 150 frames each way.
glm::vec3 sway(int f) {
  const float phase = static_cast<float>(f % 300) / 150.0f;
  const float u = phase <= 1 ? phase : 2 - phase;
  return {4, 8 + 2 * (1 - std::cos(std::numbers::pi_v<float> * u)) / 2, 62};
}

struct Case {
  const char* name;
  Motion motion;
  int watched;  // frames seen before the forecast
};

TEST(AutoplayForecast, WhatItCallsSureComesTrue) {
  const Case cases[] = {
      {"a pot", [](int) { return glm::vec3(-12, 3.8f, 32); }, 10},
      {"a car", [](int f) { return glm::vec3(-43.5f + 0.08f * f, 2.8f, 36); }, 40},
      {"a slider", slider, 1200},
      {"a balloon", sway, 700},
  };
  for (const Case& c : cases) {
    app::AutoplayForecast forecast;
    for (int f = 0; f < c.watched; ++f) forecast.observe(c.motion(f));
    for (int ahead : {1, 16, 45, 90}) {
      ASSERT_TRUE(forecast.sure(ahead)) << c.name << ", " << ahead << " frames ahead";
      const glm::vec3 truth = c.motion(c.watched - 1 + ahead);
      EXPECT_LT(glm::distance(forecast.at(ahead), truth), 0.1f)
          << c.name << ", " << ahead << " frames ahead";
    }
  }
}

TEST(AutoplayForecast, AStopIsNotARound) {
  // Seen across the first way and into the stop: no period can be known yet, and a standing
  // target that has moved before is not sure to stay.
  app::AutoplayForecast forecast;
  for (int f = 0; f < 260; ++f) forecast.observe(slider(f));
  EXPECT_EQ(forecast.period(), 0);
  EXPECT_FALSE(forecast.sure(30));
}

}  // namespace
