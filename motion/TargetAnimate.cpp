// Balloon sway and float-away, both tweens on game time so a paused game holds them.
#include "motion/TargetAnimate.h"

#include "engine/core/SceneObject.h"
#include "engine/tween/Tween.h"

namespace tw = engine::tween;

namespace {
// High above every level's view, so the balloon is out of sight before it is destroyed.
constexpr float kFloatAwayHeight = 150.0f;
}  // namespace

void TargetAnimate::describe(engine::ClassBuilder& c) {
  c.field("finalpos", &TargetAnimate::finalpos);
  c.field("time", &TargetAnimate::time);
  c.field("delay", &TargetAnimate::delay);
  c.field("animtype", &TargetAnimate::animtype);
  c.field("isStopAnim", &TargetAnimate::isStopAnim);
  c.method("moveBaloonToTop", &TargetAnimate::moveBaloonToTop);
}

void TargetAnimate::start() {
  if (animtype != "translate" || isStopAnim) return;
  tw::move(object(), finalpos, time).delay(delay).ease("in-out-sine").pingPong();
}

void TargetAnimate::moveBaloonToTop() {
  tw::stopAll(object());
  tw::moveY(object(), kFloatAwayHeight, time).ease("linear");
  object().destroy(time);
}
