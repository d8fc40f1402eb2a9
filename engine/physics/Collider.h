// Box and sphere colliders, and the marker for objects that move on their own; the physics
// system of the world finds their trigger contacts and answers ray casts against them.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine {

class PhysicsSystem;

enum class ColliderShape { Box, Sphere };

constexpr auto enumNames(ColliderShape) {
  using S = ColliderShape;
  return std::to_array<EnumName<S>>({{S::Box, "box"}, {S::Sphere, "sphere"}});
}

// A box (size, center) or a sphere (radius, center) in the object's local space: the world box
// is turned by the object's world rotation and scaled by its lossy scale; a sphere's radius
// grows with the largest scale axis.
//
// A collider is *moving* when its object or one of its ancestors is a mover: it carries an
// enabled Mover, or an enabled Collider with `moving` set. The nearest such object is the
// collider's mover; it hears the collider's contacts as well. Colliders with the same mover
// are one rigid thing and never touch each other.
class Collider : public Component {
 public:
  Collider() = default;
  ~Collider() override;

  ColliderShape shape = ColliderShape::Box;
  glm::vec3 size{1.0f};
  glm::vec3 center{0.0f};
  float radius = 0.5f;
  bool isTrigger = false;
  bool moving = false;

  static void describe(ClassBuilder& c);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;

  PhysicsSystem* system_ = nullptr;  // set while registered
  std::size_t slot_ = 0;
  // Fresh at each registration, so a collider that was off and comes back enters anew.
  std::uint64_t id_ = 0;
  // World centre at the end of the last physics pass in which it was moving.
  glm::vec3 lastCenter_{0.0f};
  bool hasLast_ = false;
  bool reportedBadShape_ = false;
};

// Marks an object (and everything below it) as moving on its own: a vehicle's root, so that
// the colliders of its parts make contacts with static volumes and its motion component hears
// them.
class Mover : public Component {
 public:
  Mover() = default;
  ~Mover() override;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  PhysicsSystem* system_ = nullptr;
};

}  // namespace engine
