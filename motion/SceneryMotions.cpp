// Scenery motions. Tween chains run on game time and halt in a pause; the per-frame steps of
// Translation and Rotational do not, wheelCraneAnim's are per second of game time.
#include "motion/SceneryMotions.h"

#include <random>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "engine/view/MeshRenderer.h"
#include "motion/MotionRandom.h"

namespace tw = engine::tween;

namespace {
constexpr float kBobSwing = 15.0f;  // degrees either way
constexpr float kBobHeight = 0.3f;  // units either way
constexpr float kRockLow = -95.0f;  // degrees about local x
constexpr float kRockHigh = -85.0f;
}  // namespace

// ---------------------------------------------------------------- topDownAnim

void topDownAnim::describe(engine::ClassBuilder& c) {
  c.field("posY", &topDownAnim::posY);
  c.field("timeValue", &topDownAnim::timeValue);
  c.method("moveTop", &topDownAnim::moveTop);
  c.method("moveDown", &topDownAnim::moveDown);
}

void topDownAnim::start() {
  posY = transform().localPosition().y;
  moveTop();
  // Later legs each take a whole number of seconds from 5 to 9, so floats side by side drift
  // out of step.
  std::mt19937 gen = motion::seededGenerator(world());
  timeValue = static_cast<float>(std::uniform_int_distribution<int>(5, 9)(gen));
}

// The swing is centred on the angle numerically equal to the captured height, not on the
// object's own heading: put the component on a child that faces the way of its parent.
void topDownAnim::moveTop() {
  tw::rotateLocalY(object(), posY + kBobSwing, timeValue).ease("linear");
  tw::moveLocalY(object(), posY + kBobHeight, timeValue).ease("linear");
  invoke("moveDown", timeValue);
}

void topDownAnim::moveDown() {
  tw::rotateLocalY(object(), posY - kBobSwing, timeValue).ease("linear");
  tw::moveLocalY(object(), posY - kBobHeight, timeValue).ease("linear");
  invoke("moveTop", timeValue);
}

// ---------------------------------------------------------------- shipANimation

void shipANimation::describe(engine::ClassBuilder& c) {
  c.field("timeValue", &shipANimation::timeValue);
  c.method("rotate1", &shipANimation::rotate1);
  c.method("rotate2", &shipANimation::rotate2);
}

void shipANimation::start() {
  rotate1();
}

void shipANimation::rotate1() {
  tw::rotateLocalX(object(), kRockLow, timeValue).ease("linear");
  invoke("rotate2", timeValue);
}

void shipANimation::rotate2() {
  tw::rotateLocalX(object(), kRockHigh, timeValue).ease("linear");
  invoke("rotate1", timeValue);
}

// ---------------------------------------------------------------- wheelCraneAnim

void wheelCraneAnim::describe(engine::ClassBuilder& c) {
  c.field("dirX", &wheelCraneAnim::dirX);
  c.field("dirY", &wheelCraneAnim::dirY);
  c.field("dirZ", &wheelCraneAnim::dirZ);
}

void wheelCraneAnim::update() {
  const float dt = world().time().deltaTime;
  transform().rotate(glm::vec3(dirX, dirY, dirZ) * dt);
}

// ---------------------------------------------------------------- EnviMover

void EnviMover::describe(engine::ClassBuilder& c) {
  c.field("BPos", &EnviMover::BPos);
  c.field("BRot", &EnviMover::BRot);
  c.field("MainEnvironmentt", &EnviMover::MainEnvironmentt);
}

void EnviMover::start() {
  engine::SceneObject* env = MainEnvironmentt.get();
  if (!env) {
    engine::log::warning("EnviMover on \"" + object().path() + "\": no environment to place");
    return;
  }
  env->transform().setPosition(BPos);
  env->transform().setEulerAngles(BRot);
}

// ---------------------------------------------------------------- Translation

void Translation::describe(engine::ClassBuilder& c) {
  c.field("pos", &Translation::pos);
  c.field("val", &Translation::val);
  c.field("AXIS", &Translation::AXIS);
}

void Translation::update() {
  pos = transform().position();
  if (AXIS == "x")
    pos.x += val;
  else if (AXIS == "y")
    pos.y += val;
  else if (AXIS == "z")
    pos.z += val;
  transform().setPosition(pos);
}

// ---------------------------------------------------------------- Rotational

void Rotational::describe(engine::ClassBuilder& c) {
  c.field("rotval", &Rotational::rotval);
}

void Rotational::update() {
  transform().rotate(rotval);
}

// ---------------------------------------------------------------- hideMesh

void hideMesh::awake() {
  if (auto* mesh = object().getComponent<engine::MeshRenderer>()) mesh->setEnabled(false);
}
