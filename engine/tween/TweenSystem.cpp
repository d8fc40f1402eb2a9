// The tween pool: creation, per-frame advance, callbacks by name, and the handles' operations.
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <numbers>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

namespace engine::tween {

namespace {
// Frame deltas are floats summed in doubles; this absorbs the rounding of 30 x (1/60) vs 0.5.
constexpr double kTimeSlack = 1e-6;
// Swings of a rotation punch over its duration.
constexpr float kPunchSwings = 5.0f;
// Run time of a path whose speed is not above 0. advancePaths skips such runs, so they hold their
// place and never finish by themselves.
constexpr float kInfinite = std::numeric_limits<float>::infinity();

// Brings an angle into [-180, 180). fmod keeps the sign of its input, so a negative remainder is
// lifted by a turn: -190 gives -10, then 350, then 170. Exactly 180 comes out as -180.
float wrap180(float deg) {
  float w = std::fmod(deg + 180.0f, 360.0f);
  if (w < 0) w += 360.0f;
  return w - 180.0f;
}

int axisCount(Axes a) {
  return ((a & X) ? 1 : 0) + ((a & Y) ? 1 : 0) + ((a & Z) ? 1 : 0);
}

// Takes the masked components from v and the rest from base. It relies on X, Y and Z being bits 0,
// 1 and 2, matching the vector's indices.
glm::vec3 withAxes(glm::vec3 base, const glm::vec3& v, Axes axes) {
  for (int i = 0; i < 3; ++i)
    if (axes & (1 << i)) base[i] = v[i];
  return base;
}

// Used for paths timed by speed, where any other curve would make the speed vary.
float linearEase(float t) {
  return t;
}

// Pitch and yaw (degrees, roll 0) that turn +z toward the direction.
glm::vec3 eulerFacing(const glm::vec3& dir) {
  // The direction must not be zero, or normalizing divides by zero; applyPath checks the length
  // first. The clamp keeps a rounded component just past 1 from turning asin into NaN. Straight
  // up, (0, 1, 0), gives a pitch of -90.
  const glm::vec3 d = glm::normalize(dir);
  const float pitch = glm::degrees(std::asin(std::clamp(-d.y, -1.0f, 1.0f)));
  const float yaw = glm::degrees(std::atan2(d.x, d.z));
  return {pitch, yaw, 0.0f};
}
}  // namespace

// ---------- creation ----------

TweenSystem::TweenPool::Key TweenSystem::acquireTween() {
  const auto key = tweens_.acquire();
  // A tween made by a callback can land in a reused slot that the running loop has yet to reach.
  // The flag makes the loop pass over it until advance() clears the list.
  if (inPass_) {
    tweens_[key.index].waiting = true;
    waiting_.push_back(key.index);
  }
  return key;
}

// A zero duration gets a rate of 0 instead of a division by zero; such a tween completes on its
// first step unless it ping-pongs.
void TweenSystem::setDuration(Slot& s, float duration) {
  s.duration = duration;
  s.perSecond = duration > 0 ? 1.0f / duration : 0.0f;
}

Tween TweenSystem::create(SceneObject* target, Property property, Axes axes, const glm::vec3& to,
                          float duration) {
  if (!target) {
    log::warning("tween: no object to tween, ignored");
    return {};
  }
  // Written as a negated test so that NaN is caught along with negative values.
  if (!(duration >= 0.0f)) {
    log::warning("tween on \"" + target->path() + "\": negative duration, using 0");
    duration = 0.0f;
  }
  const auto key = acquireTween();
  Slot& s = tweens_[key.index];
  extra(key.index).target = target;
  s.hasTarget = true;
  s.property = property;
  s.axes = axes;
  // Only the goal is stored here. The start value is read on the first step after any delay, so
  // the tween sets off from wherever the object is by then.
  s.end = to;
  setDuration(s, duration);
  s.ease = outExpo;
  return Tween(Ref<TweenSystem>(this), key.index, key.generation);
}

// Unlike create(), this accepts a null target, and it knows both ends at once, so nothing needs
// capturing later.
Tween TweenSystem::createValue(SceneObject* target, float from, float to, float duration) {
  if (!(duration >= 0.0f)) {
    log::warning("value tween: negative duration, using 0");
    duration = 0.0f;
  }
  const auto key = acquireTween();
  Slot& s = tweens_[key.index];
  extra(key.index).target = target;
  s.hasTarget = target != nullptr;
  s.property = Property::Value;
  s.axes = X;
  s.start = glm::vec3(from);
  s.end = glm::vec3(to);
  s.current = s.start;
  setDuration(s, duration);
  s.ease = outExpo;
  // Being started from the outset lets a value tween without an object use the short path in
  // advanceTweens from its first step.
  s.started = true;
  return Tween(Ref<TweenSystem>(this), key.index, key.generation);
}

// A handle from another world's pool, or one whose slot was released or reused, gives -1. The
// 64-bit result holds every 32-bit index as well as -1.
std::int64_t TweenSystem::find(const Tween& t) const {
  return t.system_.get() == this && tweens_.holds(t.index_, t.generation_) ? std::int64_t{t.index_}
                                                                           : -1;
}

// Slots keep a small index instead of a string. Names are never removed, so an index stays valid
// for the pool's life. The list takes a copy before the string is moved into the map.
std::int32_t TweenSystem::intern(std::string method) {
  auto it = nameIndex_.find(method);
  if (it != nameIndex_.end()) return it->second;
  const auto index = static_cast<std::int32_t>(names_.size());
  names_.push_back(method);
  nameIndex_.emplace(std::move(method), index);
  return index;
}

// ---------- reading and writing the driven property ----------

glm::vec3 TweenSystem::localEuler(SceneObject& o) {
  auto it = hints_.find(&o);
  const glm::quat& q = o.transform().localRotation();
  // The remembered angles count only if the same object still lives at that address and its
  // rotation is exactly what was written. If anything else has turned it, the angles are taken
  // from the transform.
  if (it != hints_.end() && it->second.object.get() == &o && it->second.written == q)
    return it->second.euler;
  return o.transform().localEulerAngles();
}

void TweenSystem::setLocalEuler(SceneObject& o, const glm::vec3& euler) {
  o.transform().setLocalEulerAngles(euler);
  EulerHint& h = hints_[&o];
  h.object = &o;
  // The rotation is read back from the transform so that the later equality test compares against
  // the stored value itself.
  h.written = o.transform().localRotation();
  h.euler = euler;
  // Entries for destroyed objects, or for ones turned since by other code, are dropped once the
  // map reaches the limit. The limit then grows with what is left, 100 entries giving 264, so the
  // sweep stays rare.
  if (hints_.size() >= pruneHintsAt_) {
    std::erase_if(hints_, [](const auto& kv) {
      const SceneObject* obj = kv.second.object.get();
      return obj != kv.first || obj->transform().localRotation() != kv.second.written;
    });
    pruneHintsAt_ = 2 * hints_.size() + 64;
  }
}

glm::vec3 TweenSystem::read(const Slot& s, SceneObject& o) {
  switch (s.property) {
    case Property::Position:
      return o.transform().position();
    case Property::LocalPosition:
      return o.transform().localPosition();
    case Property::LocalEuler:
      return localEuler(o);
    case Property::LocalScale:
      return o.transform().localScale();
    case Property::Value:
    case Property::Punch:
      break;
  }
  // Value and punch tweens have no property to read back, so they return their own current value.
  return s.current;
}

// The property is read afresh on each write and only the driven axes are replaced. This lets a
// moveX and a moveY run on one object at the same time without undoing each other.
void TweenSystem::write(const Slot& s, const Extra& x, SceneObject& o, const glm::vec3& v) {
  Transform& tr = o.transform();
  switch (s.property) {
    case Property::Position:
      tr.setPosition(withAxes(tr.position(), v, s.axes));
      break;
    case Property::LocalPosition:
      tr.setLocalPosition(withAxes(tr.localPosition(), v, s.axes));
      break;
    case Property::LocalEuler:
      setLocalEuler(o, withAxes(localEuler(o), v, s.axes));
      break;
    case Property::LocalScale:
      tr.setLocalScale(withAxes(tr.localScale(), v, s.axes));
      break;
    case Property::Value:
      break;
    case Property::Punch:
      // The swing is applied on top of the rotation captured at the start, not the present one, so
      // frames do not add up.
      tr.setLocalRotation(x.base * quatFromEuler(v));
      break;
  }
}

// ---------- set-up through the handle ----------

void TweenSystem::setFrom(const Tween& t) {
  const std::int64_t i = find(t);
  if (i < 0) return;
  Slot& s = tweens_[i];
  if (s.property == Property::Value || s.property == Property::Punch) {
    log::warning("tween: from() applies to position, rotation and scale tweens only, ignored");
    return;
  }
  if (s.started) {
    log::warning("tween: from() after the tween has started, ignored");
    return;
  }
  SceneObject* o = extra(i).target.get();
  if (!o) return;
  // The present value must be read before the write below moves the object, since it becomes the
  // end of the run.
  const glm::vec3 original = read(s, *o);
  s.start = s.end;
  s.end = original;
  // The end is shifted by whole turns to lie within half a turn of the start. From 350 back to 10,
  // wrap180(-340) is 20, so the run goes to 370 rather than back through 340 degrees.
  if (s.property == Property::LocalEuler)
    for (int a = 0; a < 3; ++a) s.end[a] = s.start[a] + wrap180(original[a] - s.start[a]);
  // Marking it started keeps the first step from reading the start again. The write happens now,
  // so with a delay the object waits at the from value.
  s.started = true;
  s.current = s.start;
  write(s, extra(i), *o, s.start);
}

void TweenSystem::setDelay(const Tween& t, float seconds) {
  const std::int64_t i = find(t);
  if (i < 0) return;
  if (!(seconds >= 0.0f)) {
    log::warning("tween: negative delay, using 0");
    seconds = 0.0f;
  }
  // This replaces any delay still left. The flag in the slot mirrors it so that the frame loop
  // need not touch the second column for tweens without a delay.
  extra(i).delayLeft = seconds;
  tweens_[i].delayed = seconds > 0;
}

void TweenSystem::setEase(const Tween& t, EaseFn fn) {
  if (const std::int64_t i = find(t); i >= 0) tweens_[i].ease = fn ? fn : outExpo;
}

void TweenSystem::setPingPong(const Tween& t) {
  if (const std::int64_t i = find(t); i >= 0) tweens_[i].pingPong = true;
}

// The member pointer picks which of the two callbacks to set. The flag is worked out from both, so
// clearing one does not silence the other.
void TweenSystem::setCall(const Tween& t, std::int32_t Extra::*call, std::string method) {
  const std::int64_t i = find(t);
  if (i < 0) return;
  Extra& x = extra(i);
  x.*call = method.empty() ? -1 : intern(std::move(method));
  tweens_[i].calls = x.onUpdate >= 0 || x.onComplete >= 0;
}

void TweenSystem::setOnUpdate(const Tween& t, std::string method) {
  setCall(t, &Extra::onUpdate, std::move(method));
}

void TweenSystem::setOnComplete(const Tween& t, std::string method) {
  setCall(t, &Extra::onComplete, std::move(method));
}

// Releasing the slot makes every copy of the handle read finished. No completion callback is sent.
void TweenSystem::stop(const Tween& t) {
  if (const std::int64_t i = find(t); i >= 0) tweens_.release(static_cast<std::uint32_t>(i));
}

void TweenSystem::setPaused(const Tween& t, bool paused) {
  if (const std::int64_t i = find(t); i >= 0) tweens_[i].paused = paused;
}

bool TweenSystem::paused(const Tween& t) const {
  const std::int64_t i = find(t);
  return i >= 0 && tweens_[i].paused;
}

float TweenSystem::value(const Tween& t) const {
  const std::int64_t i = find(t);
  return i >= 0 ? tweens_[i].current.x : 0.0f;
}

// ---------- the object's tweens at once ----------

void TweenSystem::stopAll(const SceneObject& target) {
  // Both pools are scanned in full, so the cost follows the pool sizes and not the number of
  // tweens on the object.
  for (std::uint32_t i = 0; i < tweens_.size(); ++i)
    if (tweens_.live(i) && extra(i).target.get() == &target) tweens_.release(i);
  for (std::uint32_t i = 0; i < paths_.size(); ++i)
    if (paths_.live(i) && paths_[i].target.get() == &target) paths_.release(i);
}

void TweenSystem::pauseAll(const SceneObject& target) {
  for (std::uint32_t i = 0; i < tweens_.size(); ++i)
    if (tweens_.live(i) && extra(i).target.get() == &target) tweens_[i].paused = true;
  for (std::uint32_t i = 0; i < paths_.size(); ++i)
    if (paths_.live(i) && paths_[i].target.get() == &target) paths_[i].paused = true;
}

void TweenSystem::resumeAll(const SceneObject& target) {
  for (std::uint32_t i = 0; i < tweens_.size(); ++i)
    if (tweens_.live(i) && extra(i).target.get() == &target) tweens_[i].paused = false;
  // A path tween that was never played waits for its own play(): resuming must not start it.
  for (std::uint32_t i = 0; i < paths_.size(); ++i)
    if (paths_.live(i) && paths_[i].started && paths_[i].target.get() == &target)
      paths_[i].paused = false;
}

// ---------- the frame ----------

void TweenSystem::update(World& world) {
  advance(world.time().deltaTime);
}

void TweenSystem::advance(float seconds) {
  // The counter starts at 1 and is raised before use, so no pass is numbered 0; startRun uses 0
  // for runs begun outside a pass.
  ++pass_;
  inPass_ = true;
  advanceTweens(seconds);
  advancePaths(seconds);
  inPass_ = false;
  // Cleared only after both loops, so tweens made by callbacks first move in the next call.
  for (std::uint32_t i : waiting_) tweens_[i].waiting = false;
  waiting_.clear();
}

void TweenSystem::advanceTweens(double dt) {
  // Callbacks may create or stop tweens and grow the pool: index, never hold a slot across them.
  const std::size_t n = tweens_.size();
  // The bound was taken before the loop, so slots appended by callbacks are not visited in this
  // pass.
  for (std::uint32_t i = 0; i < n; ++i) {
    Slot& s = tweens_[i];
    // Most tweens are plain runs of a value: one test of the flags, one multiply, the curve.
    if (tweens_.live(i) && s.started &&
        !(s.paused | s.waiting | s.delayed | s.pingPong | s.hasTarget) &&
        s.property == Property::Value) {
      const double elapsed = s.elapsed + dt;
      // A zero duration fails this test at once and goes on to the full path, so perSecond is
      // never used here as 0.
      if (elapsed + kTimeSlack < s.duration) {
        s.elapsed = elapsed;
        s.current = s.start + (s.end - s.start) * s.ease(static_cast<float>(elapsed * s.perSecond));
        continue;
      }
      // Completing: the full path below takes the step.
    }
    if (!tweens_.live(i)) continue;
    SceneObject* o = s.hasTarget ? extra(i).target.get() : nullptr;
    // Tested before the pause, so a paused tween whose object is gone still gives its slot back.
    if (s.hasTarget && !o) {
      tweens_.release(i);  // its object was destroyed: end without a word
      continue;
    }
    if (s.paused || s.waiting) continue;
    double step = dt;
    if (s.delayed) {
      double& delayLeft = extra(i).delayLeft;
      delayLeft -= step;
      if (delayLeft > 0) continue;
      // The time past the end of the delay goes into the tween: 0.02 s left and a 0.05 s frame
      // leave a step of 0.03 s. Chained delays so do not drift by part of a frame.
      step = -delayLeft;
      delayLeft = 0;
      s.delayed = false;
    }
    if (!s.started) {
      s.started = true;
      if (s.property == Property::Punch) {
        // A punch is made only through create(), which refuses a null target, so the object is
        // present here.
        extra(i).base = o->transform().localRotation();
      } else {
        s.start = read(s, *o);
        // The goal becomes the equivalent angle nearest the start. From 10 to 350, wrap180(340) is
        // -20, so the tween runs to -10.
        if (s.property == Property::LocalEuler)
          for (int a = 0; a < 3; ++a) s.end[a] = s.start[a] + wrap180(s.end[a] - s.start[a]);
      }
    }
    s.elapsed += step;

    bool done = false;
    float t = 1.0f;
    if (s.pingPong) {
      // Time folds into a triangle: with a duration of 2 and 3 s elapsed, the cycle is 1.5 and t
      // is 0.5 on the way back. done stays false, so it never completes. With a zero duration t
      // stays 1 and the value rests where the curve ends.
      if (s.duration > 0) {
        const double cycle = std::fmod(s.elapsed, 2.0 * s.duration) * s.perSecond;
        t = static_cast<float>(cycle <= 1.0 ? cycle : 2.0 - cycle);
      }
    } else {
      done = s.elapsed + kTimeSlack >= s.duration;
      if (!done) t = static_cast<float>(s.elapsed * s.perSecond);
    }
    const float eased = (done && s.property != Property::Punch) ? 1.0f : s.ease(t);

    if (s.property == Property::Punch) {
      // The eased progress drives the fading and plain time drives the sine, so easing does not
      // change the rhythm of the swings. With five swings the sine first peaks at t = 0.05. The
      // last step forces 0 whatever the curve returns.
      const float fade = done ? 0.0f : 1.0f - eased;
      const float swing = std::sin(2.0f * std::numbers::pi_v<float> * kPunchSwings * t);
      s.current = s.end * (fade * swing);
    } else {
      // The last step takes the end value itself, so neither rounding nor a curve that misses 1
      // can leave the tween short.
      s.current = done ? s.end : s.start + (s.end - s.start) * eased;
    }
    if (o) write(s, extra(i), *o, s.current);

    if (!o || !s.calls) {
      if (done) tweens_.release(i);
      continue;
    }
    // Copied out before the slot is released and before a callback can grow the pool, as either
    // may invalidate what s and extra(i) refer to.
    const std::int32_t onUpdate = extra(i).onUpdate;
    const std::int32_t onComplete = extra(i).onComplete;
    Arg arg;
    if (onUpdate >= 0) {
      if (s.property == Property::Value)
        arg = s.current.x;
      else if (axisCount(s.axes) == 1)
        arg = s.current[(s.axes & X) ? 0 : (s.axes & Y) ? 1 : 2];
      else
        arg = s.current;
    }
    // The slot is released before the messages go out, so a callback already sees the tween as
    // finished and may start a new one. The handle's value() reads 0 by then; the last value
    // arrives as the argument.
    if (done) tweens_.release(i);
    if (onUpdate >= 0) o->sendMessage(names_[onUpdate], arg);
    if (done && onComplete >= 0) o->sendMessage(names_[onComplete]);
  }
}

// ---------- path tweens ----------

PathTween TweenSystem::createPath(SceneObject& target, PathSpec setup) {
  if (setup.points.size() < 2)
    log::warning("path tween on \"" + target.path() + "\": " + std::to_string(setup.points.size()) +
                 " point(s); it needs two to move and will stand still");
  if (setup.timing == Timing::Speed && !(setup.amount > 0.0f))
    log::warning("path tween on \"" + target.path() + "\": speed " + std::to_string(setup.amount) +
                 " is not above 0; it will not move");
  if (setup.timing == Timing::Duration && !(setup.amount >= 0.0f)) {
    log::warning("path tween on \"" + target.path() + "\": negative duration, using 0");
    setup.amount = 0.0f;
  }
  const auto key = paths_.acquire();
  PathSlot& s = paths_[key.index];
  s.target = &target;
  // The points must be moved into the path before the rest of the set-up is moved into the slot.
  s.path = Path(std::move(setup.points), setup.shape, setup.closed);
  s.setup = std::move(setup);
  s.setup.points.clear();
  if (s.setup.timing == Timing::Speed || !s.setup.ease) s.setup.ease = linearEase;
  s.setup.lookAhead = std::clamp(s.setup.lookAhead, 0.0f, 1.0f);
  // Until the first run, playing runs the whole path.
  s.runFrom = 0.0f;
  // The slot begins paused, so this whole-path run waits for play().
  s.runTo = s.path.length();
  s.runDuration = runLength(s, s.runFrom, s.runTo);
  return PathTween(Ref<TweenSystem>(this), key.index, key.generation);
}

// A path tween whose object was destroyed ends when it is next looked at.
TweenSystem::PathSlot* TweenSystem::find(const PathTween& p) {
  // This version frees the slot of a destroyed object; the const one below can only report it as
  // gone.
  PathSlot* s = p.system_.get() == this ? paths_.find(p.index_, p.generation_) : nullptr;
  if (s && !s->target) {
    paths_.release(p.index_);
    return nullptr;
  }
  return s;
}

const TweenSystem::PathSlot* TweenSystem::find(const PathTween& p) const {
  const PathSlot* s = p.system_.get() == this ? paths_.find(p.index_, p.generation_) : nullptr;
  return s && s->target ? s : nullptr;
}

double TweenSystem::runLength(const PathSlot& s, float from, float to) const {
  // Only the distance counts, so a backward run takes as long as a forward one. On a path of
  // length 10, a run over 5 takes 2 s at speed 2.5, and also 2 s if the whole path is timed at 4
  // s.
  const double span = std::abs(static_cast<double>(to) - from);
  if (s.setup.timing == Timing::Speed)
    return s.setup.amount > 0.0f ? span / s.setup.amount : static_cast<double>(kInfinite);
  const double total = s.path.length();
  return total > 0 ? s.setup.amount * span / total : 0.0;
}

float TweenSystem::waypointDistance(const PathSlot& s, int waypoint, bool isEnd) const {
  const int n = static_cast<int>(s.path.points().size());
  // -1 means the path's start for the first waypoint and its end for the second, so run(-1, -1)
  // covers it all. On a closed path of 4 points, 4 is the full loop's length while 0 is distance
  // 0, though both are the same spot.
  if (waypoint == -1) return isEnd ? s.path.length() : 0.0f;
  if (waypoint == n && s.path.closed()) return s.path.length();
  if (waypoint < 0 || waypoint >= n) {
    const int clamped = std::clamp(waypoint, 0, std::max(n - 1, 0));
    log::warning("path tween on \"" + s.target->path() + "\": waypoint " +
                 std::to_string(waypoint) + " is out of range, using " + std::to_string(clamped));
    waypoint = clamped;
  }
  return s.path.distanceOf(static_cast<std::size_t>(waypoint));
}

void TweenSystem::place(PathSlot& s) {
  // Placed only once: later runs keep the first offset even if the object has been moved. For a
  // relative path starting at (1, 0, 0) with the object at (5, 0, 0), the offset is (4, 0, 0).
  if (s.started) return;
  s.started = true;
  if (!s.setup.relative || s.path.points().empty()) return;
  const Transform& tr = s.target->transform();
  const glm::vec3 here = s.setup.local ? tr.localPosition() : tr.position();
  s.offset = here - s.path.points().front();
}

void TweenSystem::applyPath(PathSlot& s) {
  SceneObject& o = *s.target;
  Transform& tr = o.transform();
  const Path& path = s.path;
  const glm::vec3 pos = path.at(s.playhead) + s.offset;
  const glm::vec3 was = s.setup.local ? tr.localPosition() : tr.position();
  // Locked axes are inverted into driven ones: locking Y gives 7 & ~2 = 5, so x and z follow the
  // path and y keeps its present value.
  const glm::vec3 next = withAxes(was, pos, static_cast<Axes>(kXYZ & ~s.setup.lockPosition));
  if (s.setup.local)
    tr.setLocalPosition(next);
  else
    tr.setPosition(next);

  if (!s.setup.orient || path.length() <= 0.0f) return;
  const float total = path.length();
  // A run toward a smaller distance looks toward smaller distances, so the object faces the way it
  // travels.
  const float sign = s.runTo >= s.runFrom ? 1.0f : -1.0f;
  const auto ahead = [&](float d) {
    float at = s.playhead + sign * d;
    if (path.closed()) {
      // Distances wrap on a closed path of length 10: 10.5 becomes 0.5, and -0.5 becomes 9.5 after
      // the lift below.
      at = std::fmod(at, total);
      if (at < 0) at += total;
    }
    return path.at(at) + s.offset;
  };
  glm::vec3 dir(0.0f);
  if (s.setup.lookAhead > 0.0f) dir = ahead(s.setup.lookAhead * total) - pos;
  if (glm::length(dir) < 1e-5f) {
    // Face the way of travel; at an open end look back along the last stretch instead.
    const float step = std::max(total * 1e-3f, 1e-3f);
    dir = ahead(step) - pos;
    if (glm::length(dir) < 1e-6f) dir = pos - ahead(-step);
  }
  // With no usable direction the rotation is left as it was.
  if (glm::length(dir) < 1e-6f) return;
  const glm::vec3 facing = eulerFacing(dir);
  if (s.setup.local) {
    // The arguments are swapped compared with the position: here the mask names the axes that keep
    // their present angles.
    setLocalEuler(o, withAxes(facing, localEuler(o), s.setup.lockRotation));
  } else {
    // The present angles are worked out only when an axis is locked; otherwise the mask is 0 and
    // the zeros go unused.
    const glm::vec3 now = s.setup.lockRotation ? eulerFromQuat(tr.rotation()) : glm::vec3(0.0f);
    tr.setRotation(quatFromEuler(withAxes(facing, now, s.setup.lockRotation)));
  }
}

void TweenSystem::startRun(PathSlot& s) {
  s.runElapsed = 0;
  s.runDone = false;
  s.playhead = s.runFrom;
  // A run begun by a tween callback has already been placed in this pass, so advancePaths must not
  // move it again before the next one.
  s.bornInPass = inPass_ ? pass_ : 0;
  // A run without length or time finishes at once and puts the object at its end, without waiting
  // for a frame.
  if (s.runDuration <= 0) {
    s.playhead = s.runTo;
    s.runDone = true;
  }
  applyPath(s);
}

void TweenSystem::advancePaths(double dt) {
  for (std::uint32_t i = 0; i < paths_.size(); ++i) {
    if (!paths_.live(i)) continue;
    PathSlot& s = paths_[i];
    if (!s.target) {
      paths_.release(i);
      continue;
    }
    if (s.paused || s.runDone || s.bornInPass == pass_) continue;
    if (std::isinf(s.runDuration)) continue;
    // A time scale of 0 freezes the run without marking it paused.
    s.runElapsed += dt * s.timeScale;
    const bool done = s.runElapsed + kTimeSlack >= s.runDuration;
    if (done) {
      s.playhead = s.runTo;
      s.runDone = true;
    } else {
      // The division cannot be by zero, because startRun marks runs of no duration as done.
      // Interpolating from runFrom to runTo also handles backward runs.
      const float eased = s.setup.ease(static_cast<float>(s.runElapsed / s.runDuration));
      s.playhead = s.runFrom + (s.runTo - s.runFrom) * eased;
    }
    applyPath(s);
  }
}

bool TweenSystem::finished(const PathTween& p) const {
  const PathSlot* s = find(p);
  return !s || s->runDone;
}

bool TweenSystem::finished(const PathRun& r) const {
  const PathSlot* s = r.system_.get() == this ? paths_.find(r.index_, r.generation_) : nullptr;
  if (!s || !s->target) return true;
  // A later run() raises the slot's run number, so a handle on the earlier run reads finished even
  // if that run was cut short.
  return s->runId != r.run_ || s->runDone;
}

void TweenSystem::play(const PathTween& p) {
  PathSlot* s = find(p);
  if (!s) return;
  // Must be read before place(), which sets started. Only the first play() begins a run; later
  // calls just lift the pause and do not replay a finished path.
  const bool first = !s->started;
  place(*s);
  s->paused = false;
  if (first) startRun(*s);
}

void TweenSystem::pause(const PathTween& p) {
  if (PathSlot* s = find(p)) s->paused = true;
}

void TweenSystem::kill(const PathTween& p) {
  // For a destroyed object find() has already released the slot and returns null, so it is not
  // released twice.
  if (find(p)) paths_.release(p.index_);
}

bool TweenSystem::isPaused(const PathTween& p) const {
  const PathSlot* s = find(p);
  return s && s->paused;
}

void TweenSystem::setTimeScale(const PathTween& p, float scale) {
  PathSlot* s = find(p);
  if (!s) return;
  if (!(scale >= 0.0f)) {
    log::warning("path tween on \"" + s->target->path() + "\": time scale " +
                 std::to_string(scale) + " is below 0, using 0");
    scale = 0.0f;
  }
  s->timeScale = scale;
}

float TweenSystem::timeScale(const PathTween& p) const {
  const PathSlot* s = find(p);
  return s ? s->timeScale : 1.0f;
}

PathRun TweenSystem::run(const PathTween& p, int from, int to) {
  PathSlot* s = find(p);
  if (!s) return {};
  // The offset must be settled before startRun, which moves the object straight away.
  place(*s);
  s->runFrom = waypointDistance(*s, from, false);
  s->runTo = waypointDistance(*s, to, true);
  s->runDuration = runLength(*s, s->runFrom, s->runTo);
  s->paused = false;
  // Raising the number retires handles on earlier runs before the new one is handed out. The time
  // scale carries over.
  ++s->runId;
  startRun(*s);
  return PathRun(Ref<TweenSystem>(this), p.index_, p.generation_, s->runId);
}

// Gives the time for the whole path, not the current run, and leaves the time scale out. It is
// infinite when the path is timed by a speed not above 0.
double TweenSystem::duration(const PathTween& p) const {
  const PathSlot* s = find(p);
  return s ? runLength(*s, 0.0f, s->path.length()) : 0.0;
}

}  // namespace engine::tween
