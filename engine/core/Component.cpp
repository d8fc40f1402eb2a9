// Component state changes and by-name calls; the world does the lifecycle bookkeeping.
#include "engine/core/Component.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

namespace {
// Passes a component's requests on to its world: enabling, routines and destruction go there
// directly, delayed calls to the world's scheduler. A call by name looks the method up in the
// class table, converts the argument and then runs it. When the conversion is refused, the words
// chosen here describe both kinds in the warning.
const char* argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None:
      return "nothing";
    case ArgKind::Float:
      return "a number";
    case ArgKind::Int:
      return "an integer";
    case ArgKind::String:
      return "a text";
    case ArgKind::Object:
      return "an object";
    case ArgKind::Vec2:
      return "a 2D vector";
    case ArgKind::Vec3:
      return "a 3D vector";
  }
  return "?";
}
}  // namespace

Component::~Component() {
  // Components of a tree that never joined the world (a refused scene) are dropped here.
  if (object_) object_->world().forgetComponent(*this);
}

Transform& Component::transform() const {
  return object_->transform();
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // The flag is already stored, so a change made while the object is inactive is remembered
  // without the world being told.
  if (!object_ || !object_->activeInHierarchy()) return;
  if (on)
    world().enableComponent(*this);
  else
    world().disableComponent(*this);
}

bool Component::isActiveAndEnabled() const {
  return effectiveOn_;
}

bool Component::call(std::string_view method, const Arg& arg) {
  const MethodInfo* m = info_ ? info_->method(method) : nullptr;
  if (!m) return false;
  Arg converted;
  if (!convertArg(arg, m->kind, converted)) {
    log::warning(info_->name + "." + std::string(method) + " takes " + argKindName(m->kind) +
                 ", not " + argKindName(kindOf(arg)) + "; call skipped");
    // True though nothing ran: the result only says whether the name exists, and the mismatch has
    // been logged.
    return true;
  }
  m->call(*this, converted);
  return true;
}

void Component::invoke(std::string_view method, float seconds) {
  world().scheduler().callLater(*this, method, world().time().time + seconds, -1);
}

void Component::invokeRepeating(std::string_view method, float firstDelay, float interval) {
  // A negative interval becomes 0, because invoke() passes -1 here for a call that does not
  // repeat.
  world().scheduler().callLater(*this, method, world().time().time + firstDelay,
                                interval < 0 ? 0 : interval);
}

void Component::cancelInvoke(std::string_view method) {
  world().scheduler().cancel(*this, method);
}
void Component::cancelInvoke() {
  world().scheduler().cancelAll(*this);
}
bool Component::isInvoking(std::string_view method) const {
  return world().scheduler().pending(*this, method);
}

RoutineHandle Component::startRoutine(Routine routine) {
  return world().startRoutine(*this, std::move(routine));
}

void Component::stopRoutine(const RoutineHandle& handle) {
  // An empty handle, or one whose routine belongs to another component, is ignored.
  if (handle.state() && handle.state()->owner.get() == this) handle.state()->kill();
}

void Component::stopAllRoutines() {
  world().stopRoutinesOf(*this);
}

void Component::destroy() {
  world().queueDestroy(*this);
}

}  // namespace engine
