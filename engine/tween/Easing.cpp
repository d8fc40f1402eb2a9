// The easing formulas. Every curve is exact at both ends so a tween lands on its target.
#include "engine/tween/Easing.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/log/Log.h"

namespace engine::tween {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// How far the back curves pull past their ends.
constexpr float kBack = 1.70158f;

float linear(float t) {
  return t;
}
float outQuad(float t) {
  return t * (2.0f - t);
}
float inOutSine(float t) {
  return 0.5f * (1.0f - std::cos(kPi * t));
}
float outBack(float t) {
  const float u = t - 1.0f;
  return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
}
float inBack(float t) {
  return (kBack + 1.0f) * t * t * t - kBack * t * t;
}
float outElastic(float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
}
// A damped swing: passes 1 a fifth of the way in, overshoots, and settles on 1 exactly.
float spring(float t) {
  if (t >= 1.0f) return 1.0f;
  return 1.0f - (1.0f - t) * std::exp(-4.0f * t) * std::cos(2.5f * kPi * t);
}
}  // namespace

float outExpo(float t) {
  return t >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
}

const std::vector<NamedEase>& easings() {
  static const std::vector<NamedEase> table = {
      {"linear", linear},         {"spring", spring},          {"out-back", outBack},
      {"in-back", inBack},        {"out-elastic", outElastic}, {"out-quad", outQuad},
      {"in-out-sine", inOutSine}, {"out-expo", outExpo},
  };
  return table;
}

EaseFn findEase(std::string_view name) {
  for (const NamedEase& e : easings())
    if (e.name == name) return e.fn;
  return nullptr;
}

EaseFn easeByName(std::string_view name) {
  if (EaseFn fn = findEase(name)) return fn;
  log::warning("unknown easing \"" + std::string(name) + "\", using " + std::string(kDefaultEase));
  return outExpo;
}

}  // namespace engine::tween
