// The tween handle and the short creation calls game code uses.
#include "engine/tween/Tween.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/tween/TweenSystem.h"

namespace engine::tween {

// Each handle call first looks up the pool through system_ and forwards itself only when that
// gives a pointer. The pool then matches index and generation, so a stale handle falls through
// there. Returning *this either way keeps a chain of set-up calls valid on an empty handle.
Tween& Tween::from() {
  if (TweenSystem* s = system_.get()) s->setFrom(*this);
  return *this;
}
Tween& Tween::delay(float seconds) {
  if (TweenSystem* s = system_.get()) s->setDelay(*this, seconds);
  return *this;
}
// The name is looked up once, here; the slot keeps only the function pointer. A null pointer makes
// setEase use outExpo.
Tween& Tween::ease(std::string_view name) {
  if (TweenSystem* s = system_.get()) s->setEase(*this, easeByName(name));
  return *this;
}
Tween& Tween::ease(EaseFn fn) {
  if (TweenSystem* s = system_.get()) s->setEase(*this, fn);
  return *this;
}
Tween& Tween::pingPong() {
  if (TweenSystem* s = system_.get()) s->setPingPong(*this);
  return *this;
}
Tween& Tween::onUpdate(std::string method) {
  if (TweenSystem* s = system_.get()) s->setOnUpdate(*this, std::move(method));
  return *this;
}
Tween& Tween::onComplete(std::string method) {
  if (TweenSystem* s = system_.get()) s->setOnComplete(*this, std::move(method));
  return *this;
}

// An empty handle counts as finished, so code that waits on it does not wait forever.
bool Tween::finished() const {
  const TweenSystem* s = system_.get();
  return !s || s->finished(*this);
}
void Tween::stop() {
  if (TweenSystem* s = system_.get()) s->stop(*this);
}
void Tween::pause() {
  if (TweenSystem* s = system_.get()) s->setPaused(*this, true);
}
// A pause also holds the delay, so a tween paused with 0.3 s of delay left still has 0.3 s after
// resuming.
void Tween::resume() {
  if (TweenSystem* s = system_.get()) s->setPaused(*this, false);
}
// False also covers an ended tween, so it does not prove that the tween is running.
bool Tween::paused() const {
  const TweenSystem* s = system_.get();
  return s && s->paused(*this);
}
float Tween::value() const {
  const TweenSystem* s = system_.get();
  return s ? s->value(*this) : 0.0f;
}

namespace {
// The world is reached through the object, so the null check must come first. The axes mask
// decides which components of the target value are ever written.
Tween make(On target, Property property, Axes axes, const glm::vec3& to, float duration) {
  if (!target.object) {
    log::warning("tween: no object to tween, ignored");
    return {};
  }
  return target.object->world().system<TweenSystem>().create(target.object, property, axes, to,
                                                             duration);
}
}  // namespace

Tween move(On t, const glm::vec3& to, float d) {
  return make(t, Property::Position, kXYZ, to, d);
}
// The number fills all three components, but the mask lets only x through: moveX to 5 from (1, 2,
// 3) ends at (5, 2, 3).
Tween moveX(On t, float to, float d) {
  return make(t, Property::Position, X, glm::vec3(to), d);
}
Tween moveY(On t, float to, float d) {
  return make(t, Property::Position, Y, glm::vec3(to), d);
}
Tween moveZ(On t, float to, float d) {
  return make(t, Property::Position, Z, glm::vec3(to), d);
}

Tween moveLocal(On t, const glm::vec3& to, float d) {
  return make(t, Property::LocalPosition, kXYZ, to, d);
}
Tween moveLocalX(On t, float to, float d) {
  return make(t, Property::LocalPosition, X, glm::vec3(to), d);
}
Tween moveLocalY(On t, float to, float d) {
  return make(t, Property::LocalPosition, Y, glm::vec3(to), d);
}
Tween moveLocalZ(On t, float to, float d) {
  return make(t, Property::LocalPosition, Z, glm::vec3(to), d);
}

Tween rotateLocal(On t, const glm::vec3& deg, float d) {
  return make(t, Property::LocalEuler, kXYZ, deg, d);
}
Tween rotateLocalX(On t, float deg, float d) {
  return make(t, Property::LocalEuler, X, glm::vec3(deg), d);
}
Tween rotateLocalY(On t, float deg, float d) {
  return make(t, Property::LocalEuler, Y, glm::vec3(deg), d);
}
Tween rotateLocalZ(On t, float deg, float d) {
  return make(t, Property::LocalEuler, Z, glm::vec3(deg), d);
}

Tween scale(On t, const glm::vec3& to, float d) {
  return make(t, Property::LocalScale, kXYZ, to, d);
}
// The 0 for z is only filler; kXY keeps it from being written.
Tween scaleXY(On t, const glm::vec2& to, float d) {
  return make(t, Property::LocalScale, kXY, glm::vec3(to, 0.0f), d);
}

Tween value(On t, float from, float to, float d) {
  if (!t.object) {
    log::warning("value tween: no object to tween, ignored");
    return {};
  }
  return t.object->world().system<TweenSystem>().createValue(t.object, from, to, d);
}
// With no object there is nothing to send callbacks to, and the tween ends only by completing or
// by stop().
Tween value(World& world, float from, float to, float d) {
  return world.system<TweenSystem>().createValue(nullptr, from, to, d);
}

// The angles are stored as the end value but used as the size of the swing, not as a goal.
Tween punchRotation(On t, const glm::vec3& deg, float d) {
  return make(t, Property::Punch, kXYZ, deg, d);
}

// findSystem may give null, which means there are no tweens to stop.
void stopAll(On t) {
  if (!t.object) return;
  if (auto* s = t.object->world().findSystem<TweenSystem>()) s->stopAll(*t.object);
}
void pauseAll(On t) {
  if (!t.object) return;
  if (auto* s = t.object->world().findSystem<TweenSystem>()) s->pauseAll(*t.object);
}
void resumeAll(On t) {
  if (!t.object) return;
  if (auto* s = t.object->world().findSystem<TweenSystem>()) s->resumeAll(*t.object);
}

}  // namespace engine::tween
