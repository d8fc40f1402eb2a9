// Easing curves against values worked out by hand from their formulas, and their shapes.
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/tween/Easing.h"

using namespace engine;
using namespace engine::tween;

namespace {
struct Row {
  const char* name;
  float at[5];  // t = 0, 0.25, 0.5, 0.75, 1
};

// Computed with python3 from, with c1 = 1.70158 and c3 = c1 + 1:
//   linear       t
//   spring       1 - (1 - t) e^(-4t) cos(2.5 pi t)
//   out-back     1 + c3 (t-1)^3 + c1 (t-1)^2
//   in-back      c3 t^3 - c1 t^2
//   out-elastic  2^(-10t) sin((10t - 0.75) 2pi/3) + 1   (0 at t = 0)
//   out-quad     1 - (1-t)^2
//   in-out-sine  (1 - cos(pi t)) / 2
//   out-expo     1 - 2^(-10t)                          (1 at t = 1)
const Row kRows[] = {
    {"linear", {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
    {"spring", {0.0f, 1.105586f, 1.047848f, 0.988501f, 1.0f}},
    {"out-back", {0.0f, 0.817410f, 1.087697f, 1.064137f, 1.0f}},
    {"in-back", {0.0f, -0.064137f, -0.087698f, 0.182590f, 1.0f}},
    {"out-elastic", {0.0f, 0.911612f, 1.015625f, 1.005524f, 1.0f}},
    {"out-quad", {0.0f, 0.4375f, 0.75f, 0.9375f, 1.0f}},
    {"in-out-sine", {0.0f, 0.146447f, 0.5f, 0.853553f, 1.0f}},
    {"out-expo", {0.0f, 0.823223f, 0.968750f, 0.994476f, 1.0f}},
};
}  // namespace

TEST(TweenEasing, EachCurveMatchesItsFormula) {
  for (const Row& row : kRows) {
    EaseFn fn = findEase(row.name);
    ASSERT_NE(fn, nullptr) << row.name;
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(fn(0.25f * static_cast<float>(i)), row.at[i], 2e-5f)
          << row.name << " at t=" << 0.25f * static_cast<float>(i);
  }
  EXPECT_EQ(easings().size(), std::size(kRows)) << "every named curve is in the table above";
}

TEST(TweenEasing, SpringOvershootsAndSettlesOutBackOvershootsOnce) {
  auto crossingsOfOne = [](EaseFn fn, float& peak) {
    int crossings = 0;
    peak = 0.0f;
    bool above = false;
    for (int i = 1; i < 1000; ++i) {
      const float v = fn(static_cast<float>(i) / 1000.0f);
      peak = std::max(peak, v);
      if ((v > 1.0f) != above) ++crossings, above = v > 1.0f;
    }
    return crossings;
  };
  float peak = 0;
  EXPECT_GE(crossingsOfOne(findEase("spring"), peak), 2) << "over, then back under";
  EXPECT_GT(peak, 1.05f);
  EXPECT_EQ(crossingsOfOne(findEase("out-back"), peak), 1) << "over once, then down onto 1";
  EXPECT_GT(peak, 1.05f);
}

TEST(TweenEasing, UnknownNameWarnsAndFallsBackToTheDefault) {
  log::setConsole(log::Console::Off);
  log::Capture cap;
  EXPECT_EQ(easeByName("in-out-bounce"), findEase(kDefaultEase));
  EXPECT_TRUE(cap.contains(log::Level::Warning, "in-out-bounce"));
  cap.clear();
  EXPECT_EQ(easeByName("spring"), findEase("spring"));
  EXPECT_TRUE(cap.lines().empty());
}
