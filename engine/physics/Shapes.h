// World-space collision shapes and the exact tests between them: overlap over a frame's
// straight-line motion (first touching time), and ray hits.
#pragma once

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "engine/physics/Collider.h"

namespace engine::physics {

struct Aabb {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};

  bool overlaps(const Aabb& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
           min.z <= o.max.z && o.min.z <= max.z;
  }
  Aabb translated(const glm::vec3& d) const { return {min + d, max + d}; }
  Aabb merged(const Aabb& o) const { return {glm::min(min, o.min), glm::max(max, o.max)}; }
};

// An oriented box (orthonormal axes, half extents) or a sphere, in world space.
struct WorldShape {
  ColliderShape kind = ColliderShape::Box;
  glm::vec3 center{0.0f};
  glm::mat3 axes{1.0f};  // columns: the box's local x, y, z in the world
  glm::vec3 half{0.5f};
  float radius = 0.5f;

  Aabb bounds() const;
};

// The collider's shape at its object's current world pose.
WorldShape worldShapeOf(const Collider& c);

// First time t in [0, 1] at which `a` and `b` touch, where `a` sits at a.center - (1 - t) * move
// and `b` stays put (`move` is a's motion relative to b over the frame). Touching counts.
std::optional<float> firstTouch(const WorldShape& a, const WorldShape& b, const glm::vec3& move);

// Distance along a unit direction to the first surface point of `s`, for rays that start
// outside it; a ray starting inside a shape does not hit that shape.
std::optional<float> rayDistance(const WorldShape& s, const glm::vec3& origin,
                                 const glm::vec3& dir);

}  // namespace engine::physics
