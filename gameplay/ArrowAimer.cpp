// Follow camera: the chase runs per rendered frame, not per second, like the rest of the shot.
#include "gameplay/ArrowAimer.h"

#include <glm/glm.hpp>

#include "engine/log/Log.h"

namespace {
constexpr float kChase = 0.35f;   // share of the remaining way covered each frame
constexpr float kBehind = 10.0f;  // how far behind the arrow the chase aims
const glm::vec3 kStartBeside{0.5f, 0.0f, 0.0f};
}  // namespace

void ArrowAimer::describe(engine::ClassBuilder& c) {
  c.field("isstarted", &ArrowAimer::isstarted);
  c.field("targett", &ArrowAimer::targett);
  c.method("StartAiming", &ArrowAimer::StartAiming);
  c.method("StopAim", &ArrowAimer::StopAim);
}

void ArrowAimer::StartAiming(engine::SceneObject* tt) {
  isstarted = true;
  targett = tt;
  if (!tt) {
    engine::log::warning("ArrowAimer: nothing to follow");
    return;
  }
  const glm::vec3 at = tt->transform().position();
  transform().setPosition(at - kStartBeside);
  transform().lookAt(at);
}

void ArrowAimer::StopAim() {
  isstarted = false;
}

void ArrowAimer::update() {
  engine::SceneObject* target = targett.get();
  if (!target) return;
  const glm::vec3 at = target->transform().position();
  if (isstarted) {
    const glm::vec3 behind = at - kBehind * transform().forward();
    transform().setPosition(glm::mix(transform().position(), behind, kChase));
  }
  transform().lookAt(at);
}
