// Base of every behaviour attached to a scene object, with the lifecycle hooks the world calls
// and the by-name calls (delayed, repeating, messages) that scenes and tweens rely on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Arg.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/time/Routine.h"

namespace engine {

class Collider;
class SceneObject;
class Transform;
class World;

class Component : public Tracked {
 public:
  Component() = default;
  ~Component() override;

  SceneObject& object() const { return *object_; }
  // Kept on the component itself: every-frame code reads the clock through it, and going by the
  // object would cost big scenes a second cache miss per component.
  World& world() const { return *world_; }
  Transform& transform() const;
  const ClassInfo& classInfo() const { return *info_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }

  // Calls a method of this component's table by name. False when it has none of that name.
  bool call(std::string_view method, const Arg& arg = {});

  // Delayed and repeating calls on scaled time; they outlive deactivation, not the component.
  void invoke(std::string_view method, float seconds);
  void invokeRepeating(std::string_view method, float firstDelay, float interval);
  void cancelInvoke(std::string_view method);
  void cancelInvoke();
  bool isInvoking(std::string_view method) const;

  // Timed routines: run at once up to their first wait; stop when the object goes inactive.
  RoutineHandle startRoutine(Routine routine);
  void stopRoutine(const RoutineHandle& handle);
  void stopAllRoutines();

  // Removes this component at the end of the frame.
  void destroy();

 protected:
  // The hooks, in the order the world calls them:
  // Once, when the component is first in an active object (attached to one, or its object
  // activated): before anything else, even when the component itself is disabled.
  virtual void awake() {}
  // Each time it becomes enabled in an active object; the first time right after awake().
  virtual void onEnable() {}
  // Once, at the start of the first frame it is enabled in, before its first update().
  virtual void start() {}
  // Every frame while enabled, after the systems' beginFrame (input); one enabled during the
  // every-frame pass waits for the next frame. Delayed calls, routines and tweens run after it.
  virtual void update() {}
  // Every frame, after tweens have moved things.
  virtual void lateUpdate() {}
  // After the late pass, when physics finds a new contact with a trigger.
  virtual void onTriggerEnter(Collider& /*other*/) {}
  // Each time it stops being enabled in an active object, and before onDestroy().
  virtual void onDisable() {}
  // Once, at the end of the frame it is destroyed in (only if it was ever woken).
  virtual void onDestroy() {}
  // Outside the frame, when the app goes to the background (true) and comes back (false).
  virtual void onAppPause(bool /*paused*/) {}

 private:
  friend class World;
  friend class SceneObject;
  friend class PhysicsSystem;  // delivers trigger contacts
  friend struct FrameHooks;    // tells which classes override update() and lateUpdate()

  // What the every-frame pass reads of each component comes first, next to the vtable pointer,
  // so that skipping or calling one touches a single cache line of it.
  // Frame in whose every-frame pass this component became enabled; it waits for the next frame.
  std::int64_t enabledDuringPassOf_ = -1;
  bool enabled_ = true;
  bool woken_ = false;
  bool started_ = false;
  bool pendingStart_ = false;
  bool destroyQueued_ = false;
  bool effectiveOn_ = false;  // enabled and in an active object: between onEnable and onDisable
  SceneObject* object_ = nullptr;
  World* world_ = nullptr;
  const ClassInfo* info_ = nullptr;
  std::size_t liveIndex_ = 0;
  // Places in the world's every-frame and late lists (only for classes that have those hooks).
  std::size_t updateIndex_ = 0;
  std::size_t lateIndex_ = 0;
};

}  // namespace engine
