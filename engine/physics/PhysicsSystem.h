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

  void add(Collider& c);
  void remove(Collider& c);
  void add(Mover& m);
  void remove(Mover& m);

  using PairKey = std::pair<std::uint64_t, std::uint64_t>;
  struct Body {
    Collider* collider;
    const physics::WorldShape* shape;  // the collider's kept shape
    glm::vec3 move;                    // path of the centre over this frame
    SceneObject* mover;
  };
  // A collider's world shape as last worked out, with what it was worked out from: the
  // collider's own fields and the pose clock then. One per entry of colliders_, same place.
  struct Kept {
    physics::WorldShape shape;
    physics::Aabb bounds;
    ColliderShape form = ColliderShape::Box;
    glm::vec3 size{0.0f}, center{0.0f};
    float radius = 0.0f;
    std::uint64_t at = 0;
    // The collider's mover, found when the movers were as in moversEpoch_ and the tree as at.
    SceneObject* mover = nullptr;
    std::uint64_t moverEpoch = 0;
    bool valid = false;
    bool finite = false;
  };
  struct Contact {
    PairKey key;
    float when;  // 0..1 along the frame's motion
    float gap;   // distance between centres, to order contacts found at the same moment
    std::uint32_t a, b;
  };

  // The collider's world shape, worked out again only if it or an ancestor moved or its fields
  // changed since it was last; its mover is found on the same walk up the tree.
  const Kept& keptShape(std::size_t slot, SceneObject** mover) const;
  void gatherBodies();
  void deliver(const std::vector<Contact>& fresh);

  World& world_;
  std::vector<Collider*> colliders_;
  mutable std::vector<Kept> kept_;
  std::vector<Mover*> movers_;
  std::uint64_t nextId_ = 1;

  // Rebuilt each pass; kept as members so their storage is reused.
  std::vector<SceneObject*> marked_;                   // sorted
  std::vector<SceneObject*> gathered_, lastGathered_;  // as listed, this pass and the last
  std::uint64_t moversEpoch_ = 1;                      // moves on when marked_ changes
  std::vector<Body> bodies_;
  std::vector<physics::BroadPhase::Item> items_;
  std::vector<physics::BroadPhase::Pair> pairs_;
  std::vector<Contact> contacts_;
  std::vector<PairKey> touching_, nowTouching_;  // sorted
  physics::BroadPhase broadPhase_;
};

}  // namespace engine
