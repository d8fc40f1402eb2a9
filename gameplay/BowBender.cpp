// Bow limbs: two value tweens on this object call back PointRun and AngleRun with each value.
#include "gameplay/BowBender.h"

#include <glm/vec3.hpp>

#include "engine/tween/Tween.h"

namespace {
// Local z angle in degrees. Pull starts its limb tween from the same -72, so changing only one
// makes the limbs jump.
constexpr float kRestAngle = -72.0f;
constexpr float kRestPoint = 0.01f;
}  // namespace

void BowBender::describe(engine::ClassBuilder& c) {
  c.field("mainpoint", &BowBender::mainpoint);
  c.field("aim1", &BowBender::aim1);
  c.field("toprot", &BowBender::toprot);
  c.field("botrot", &BowBender::botrot);
  c.method("Pull", &BowBender::Pull);
  c.method("Reset", &BowBender::Reset);
  // Pull's tweens reach PointRun and AngleRun through these strings, so both must stay registered
  // under the names given to onUpdate.
  c.method("PointRun", &BowBender::PointRun);
  c.method("AngleRun", &BowBender::AngleRun);
}

void BowBender::Pull() {
  engine::tween::value(object(), -0.01f, 0.08f, 0.75f).delay(0.3f).onUpdate("PointRun");
  // The limbs lag behind the string: it moves from 0.3 to 1.05, they move from 0.75 to 1.45.
  engine::tween::value(object(), -72.0f, -90.0f, 0.7f).delay(0.75f).onUpdate("AngleRun");
}

void BowBender::PointRun(float ft) {
  if (!aim1) return;
  glm::vec3 p = aim1->transform().localPosition();
  p.x = ft;
  aim1->transform().setLocalPosition(p);
}

void BowBender::AngleRun(int ang) {
  setLimbAngle(static_cast<float>(ang));
}

void BowBender::Reset() {
  setLimbAngle(kRestAngle);
  PointRun(kRestPoint);
  engine::tween::pauseAll(object());
}

void BowBender::setLimbAngle(float degrees) {
  for (const auto& limb : {toprot, botrot}) {
    if (!limb) continue;
    // Only z is replaced; x and y are read back so each pivot keeps them.
    glm::vec3 e = limb->transform().localEulerAngles();
    e.z = degrees;
    limb->transform().setLocalEulerAngles(e);
  }
}
