// The per-world physics: the registry of enabled colliders, trigger contacts found once a
// frame after everything has moved (swept for moving colliders), and ray casts.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BroadPhase.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Shapes.h"
#include "engine/render/CameraMath.h"

namespace engine {

struct RayHit {
  glm::vec3 point{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
};

// Contacts. Each frame, after the late pass, every pair of enabled colliders on active objects
// that touches is found, where at least one is moving and at least one is a trigger. A pair
// that was not touching in the previous pass is reported once, to the components of both
// objects and of their movers (onTriggerEnter with the other collider); it reports again only
// after it has come apart, or after one of them was switched off and on.
//
// Sweeps. A moving collider is tested along the straight path its centre took since the last
// pass (turned as it is now), so thin things are not skipped at low frame rates. Contacts of a
// frame are delivered in order of when they happened along the sweeps, nearest first. A
// collider that has just been enabled or activated is not swept in its first pass; nor is a
// pose that a contact handler sets (a respawn), nor one set after resetSweep(). Colliders that
// are not moving are taken where they are at the end of the frame.
class PhysicsSystem : public System {
 public:
  explicit PhysicsSystem(World& world);
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  void lateUpdate(World& world) override;

  // Nearest hit along an unbounded ray over every enabled collider, triggers included. A
  // collider the ray starts inside is not hit. The direction need not be of unit length.
  std::optional<RayHit> raycast(const glm::vec3& origin, const glm::vec3& direction) const;
  std::optional<RayHit> raycast(const render::Ray& ray) const {
    return raycast(ray.origin, ray.direction);
  }

  // The object and everything below it were put where they are rather than moved there:
  // their next pass does not sweep the way in between.
  void resetSweep(SceneObject& object);

  std::size_t colliderCount() const { return colliders_.size(); }

 private:
  friend class Collider;
  friend class Mover;
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  void add(Collider& c);
  void remove(Collider& c);
  void add(Mover& m);
  void remove(Mover& m);

  using PairKey = std::pair<std::uint64_t, std::uint64_t>;
  // What the passes keep of a collider, one per entry of colliders_, same place: its world
  // shape and mover as last worked out, and the fields they were worked out from. Worked out
  // again only when the scene lists a pose change at or above the collider, a collider field
  // was set somewhere, or the movers changed: still colliders cost a pass nothing.
  struct Kept {
    physics::WorldShape shape;
    physics::Aabb bounds;
    glm::vec3 move{0.0f};        // path of the centre over this pass; zero unless moving
    glm::vec3 lastCenter{0.0f};  // at the end of the last pass in which it was moving
    SceneObject* mover = nullptr;
    std::uint64_t id = 0;     // the collider's
    std::uint32_t group = 0;  // the mover's place in marked_ plus one; 0 with no mover
    glm::vec3 size{0.0f}, center{0.0f};
    float radius = 0.0f;
    ColliderShape form = ColliderShape::Box;
    bool trigger = false;
    bool moving = false;  // the collider's own field
    bool finite = false;
    bool hasLast = false;
    std::uint8_t pending = 0;        // of the Redo flags, during a refresh
    std::uint32_t movingAt = kNone;  // place in moving_
  };
  enum Redo : std::uint8_t { kShape = 1, kMover = 2, kDone = 4 };
  struct Contact {
    PairKey key;
    float when;  // 0..1 along the frame's motion
    float gap;   // distance between centres, to order contacts found at the same moment
    std::uint32_t a, b;
  };

  // Brings every kept shape and mover up to date with what changed since the last refresh.
  // Rays call it too: logically const.
  void refresh() const;
  void refreshNow();
  void checkFields();
  void redo(std::uint32_t slot, std::uint8_t what);
  void later(std::uint32_t slot, std::uint8_t what);
  SceneObject* moverOf(const Collider& c) const;
  void place(std::uint32_t slot);
  template <class Fn>
  void eachColliderAtOrBelow(SceneObject& top, Fn&& fn);
  void deliver(const std::vector<Contact>& fresh);

  World& world_;
  std::vector<Collider*> colliders_;
  std::vector<Kept> kept_;
  std::vector<std::uint8_t> pending_;  // per slot, Redo flags during a refresh
  std::vector<std::uint32_t> moving_;  // slots of the colliders with a mover
  std::vector<Mover*> movers_;
  std::vector<Collider*> movingFields_;  // colliders with `moving` set
  std::vector<SceneObject*> marked_;     // the objects both make movers, sorted
  bool moversChanged_ = false;
  std::uint64_t fieldSetsSeen_ = 0;
  std::uint64_t nextId_ = 1;

  // Kept as members so their storage is reused.
  std::vector<SceneObject*> posed_, walk_, gathered_;
  std::vector<std::uint32_t> todo_;
  std::vector<physics::BroadPhase::Mover> moverItems_;
  std::vector<physics::BroadPhase::Pair> pairs_;
  std::vector<Contact> contacts_;
  std::vector<PairKey> touching_, nowTouching_;  // sorted
  physics::BroadPhase broadPhase_;
};

}  // namespace engine
