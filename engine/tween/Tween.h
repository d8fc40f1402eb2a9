// Tweens of an object's position, rotation, scale or of a plain value, made with one short call
// and set up fluently: moveLocalY(board, 1000, 0.5f).from().delay(0.5f).ease("spring").
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>

#include "engine/core/Handle.h"
#include "engine/tween/Easing.h"

namespace engine {
class SceneObject;
class World;
}  // namespace engine

namespace engine::tween {

class TweenSystem;

// Axes as bits, for single-axis tweens and for locked axes of path tweens.
enum Axis : std::uint8_t { X = 1, Y = 2, Z = 4 };
using Axes = std::uint8_t;
inline constexpr Axes kXY = X | Y;
inline constexpr Axes kXYZ = X | Y | Z;

// The object a tween drives. A null pointer is refused with a warning and gives an empty handle.
struct On {
  SceneObject* object;
  On(SceneObject* o) : object(o) {}
  On(SceneObject& o) : object(&o) {}
};

// A handle on one tween in the pool. Copies are cheap and all refer to the same tween; a handle
// whose tween has ended (completed, stopped, or its object destroyed) reads finished and ignores
// every call. Set-up calls are meant for right after creation.
class Tween {
 public:
  Tween() = default;

  // Jumps to the given value now and runs back to where the object was.
  Tween& from();
  Tween& delay(float seconds);
  Tween& ease(std::string_view name);
  Tween& ease(EaseFn fn);
  // There and back forever; such a tween never completes.
  Tween& pingPong();
  // Called on the object's components each frame the tween moves, with its current value (a
  // float for value and single-axis tweens, a vec3 otherwise).
  Tween& onUpdate(std::string method);
  // Called on the object's components once, when the tween completes (not when stopped).
  Tween& onComplete(std::string method);

  bool finished() const;
  void stop();
  void pause();
  void resume();
  bool paused() const;
  // The current value of a value tween (the x of a vector tween); 0 once finished.
  float value() const;

 private:
  friend class TweenSystem;
  Tween(Ref<TweenSystem> system, std::uint32_t index, std::uint32_t generation)
      : system_(std::move(system)), index_(index), generation_(generation) {}

  Ref<TweenSystem> system_;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

// World position.
Tween move(On target, const glm::vec3& to, float duration);
Tween moveX(On target, float to, float duration);
Tween moveY(On target, float to, float duration);
Tween moveZ(On target, float to, float duration);
// Local position.
Tween moveLocal(On target, const glm::vec3& to, float duration);
Tween moveLocalX(On target, float to, float duration);
Tween moveLocalY(On target, float to, float duration);
Tween moveLocalZ(On target, float to, float duration);
// Local Euler angles in degrees, each axis the short way round.
Tween rotateLocal(On target, const glm::vec3& degrees, float duration);
Tween rotateLocalX(On target, float degrees, float duration);
Tween rotateLocalY(On target, float degrees, float duration);
Tween rotateLocalZ(On target, float degrees, float duration);
// Local scale; scaleXY leaves z alone.
Tween scale(On target, const glm::vec3& to, float duration);
Tween scaleXY(On target, const glm::vec2& to, float duration);
// A plain value, sent to the object's components through onUpdate.
Tween value(On target, float from, float to, float duration);
// A plain value on no object, read through the handle.
Tween value(World& world, float from, float to, float duration);
// A shake of the local rotation about the given axis (its length is the swing in degrees) that
// dies away over the duration and ends on the rotation it started from. The easing shapes the
// fading.
Tween punchRotation(On target, const glm::vec3& degrees, float duration);

// Every tween and path tween of the object at once.
void stopAll(On target);
void pauseAll(On target);
void resumeAll(On target);

}  // namespace engine::tween
