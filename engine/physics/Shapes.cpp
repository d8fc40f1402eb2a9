// Exact shape tests. Motion within a frame is a straight line, so every separating-axis
// projection moves linearly in time and the touching times of a pair form one interval.
#include "engine/physics/Shapes.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/SceneObject.h"

namespace engine::physics {

namespace {

// Touching includes faces that meet exactly; a sliver of tolerance keeps round-off from
// deciding that.
float withTolerance(float r) {
  return r * (1.0f + 1e-6f) + 1e-6f;
}

float projectedRadius(const WorldShape& box, const glm::vec3& axis) {
  return box.half.x * std::abs(glm::dot(box.axes[0], axis)) +
         box.half.y * std::abs(glm::dot(box.axes[1], axis)) +
         box.half.z * std::abs(glm::dot(box.axes[2], axis));
}

std::optional<float> boxBox(const WorldShape& a, const WorldShape& b, const glm::vec3& move) {
  const glm::vec3 start = (a.center - move) - b.center;
  float lo = 0.0f, hi = 1.0f;
  auto overlapsOn = [&](glm::vec3 axis) {
    const float len2 = glm::dot(axis, axis);
    if (len2 < 1e-12f) return true;  // parallel edges: the face axes decide
    axis /= std::sqrt(len2);
    const float r = withTolerance(projectedRadius(a, axis) + projectedRadius(b, axis));
    const float p = glm::dot(start, axis);
    const float v = glm::dot(move, axis);
    if (std::abs(v) < 1e-9f) return std::abs(p) <= r;
    float t0 = (-r - p) / v, t1 = (r - p) / v;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    return lo <= hi;
  };
  for (int i = 0; i < 3; ++i)
    if (!overlapsOn(a.axes[i]) || !overlapsOn(b.axes[i])) return std::nullopt;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!overlapsOn(glm::cross(a.axes[i], b.axes[j]))) return std::nullopt;
  return lo;
}

std::optional<float> sphereSphere(const WorldShape& a, const WorldShape& b, const glm::vec3& move) {
  const glm::vec3 start = (a.center - move) - b.center;
  const float r = withTolerance(a.radius + b.radius);
  const float c = glm::dot(start, start) - r * r;
  if (c <= 0.0f) return 0.0f;
  const float aa = glm::dot(move, move);
  const float bb = glm::dot(start, move);
  if (aa < 1e-12f || bb >= 0.0f) return std::nullopt;
  const float disc = bb * bb - aa * c;
  if (disc < 0.0f) return std::nullopt;
  const float t = (-bb - std::sqrt(disc)) / aa;
  if (t > 1.0f) return std::nullopt;
  return std::max(t, 0.0f);
}

// The sphere moves by `move` relative to the box. Its distance to the box is convex in time,
// so the earliest touch is found by narrowing to the closest approach and then bisecting.
std::optional<float> sphereBox(const WorldShape& s, const WorldShape& box, const glm::vec3& move) {
  const glm::mat3 toLocal = glm::transpose(box.axes);
  const glm::vec3 p0 = toLocal * ((s.center - move) - box.center);
  const glm::vec3 m = toLocal * move;
  const float r = withTolerance(s.radius);
  auto gap = [&](float t) {
    const glm::vec3 p = p0 + m * t;
    return glm::length(p - glm::clamp(p, -box.half, box.half)) - r;
  };
  // Clip the path to the box grown by the radius; the rounded box lies inside it.
  float lo = 0.0f, hi = 1.0f;
  for (int i = 0; i < 3; ++i) {
    const float h = box.half[i] + r;
    if (std::abs(m[i]) < 1e-9f) {
      if (std::abs(p0[i]) > h) return std::nullopt;
      continue;
    }
    float t0 = (-h - p0[i]) / m[i], t1 = (h - p0[i]) / m[i];
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return std::nullopt;
  }
  if (gap(lo) <= 0.0f) return lo;
  // Golden-section search for the closest approach on [lo, hi].
  constexpr float kInvPhi = 0.618034f;
  float a = lo, b = hi;
  float x1 = b - kInvPhi * (b - a), x2 = a + kInvPhi * (b - a);
  float f1 = gap(x1), f2 = gap(x2);
  for (int i = 0; i < 48 && f1 > 0.0f && f2 > 0.0f; ++i) {
    if (f1 < f2) {
      b = x2;
      x2 = x1;
      f2 = f1;
      x1 = b - kInvPhi * (b - a);
      f1 = gap(x1);
    } else {
      a = x1;
      x1 = x2;
      f1 = f2;
      x2 = a + kInvPhi * (b - a);
      f2 = gap(x2);
    }
  }
  float inside;
  if (f1 <= 0.0f)
    inside = x1;
  else if (f2 <= 0.0f)
    inside = x2;
  else
    return std::nullopt;
  // gap(lo) > 0 and gap(inside) <= 0: the first touch lies between.
  float outside = lo;
  for (int i = 0; i < 40; ++i) {
    const float mid = 0.5f * (outside + inside);
    (gap(mid) <= 0.0f ? inside : outside) = mid;
  }
  return inside;
}

}  // namespace

Aabb WorldShape::bounds() const {
  if (kind == ColliderShape::Sphere)
    return {center - glm::vec3(radius), center + glm::vec3(radius)};
  glm::vec3 extent(0.0f);
  for (int j = 0; j < 3; ++j) extent += glm::abs(axes[j]) * half[j];
  return {center - extent, center + extent};
}

WorldShape worldShapeOf(const Collider& c) {
  const Transform& t = c.object().transform();
  const glm::vec3 scale = glm::abs(t.lossyScale());
  WorldShape s;
  s.kind = c.shape;
  s.center = t.transformPoint(c.center);
  if (c.shape == ColliderShape::Sphere) {
    s.radius = std::abs(c.radius) * std::max({scale.x, scale.y, scale.z});
  } else {
    s.axes = glm::mat3_cast(t.rotation());
    s.half = glm::abs(c.size.get()) * scale * 0.5f;
  }
  return s;
}

std::optional<float> firstTouch(const WorldShape& a, const WorldShape& b, const glm::vec3& move) {
  const bool aBox = a.kind == ColliderShape::Box;
  const bool bBox = b.kind == ColliderShape::Box;
  if (aBox && bBox) return boxBox(a, b, move);
  if (!aBox && !bBox) return sphereSphere(a, b, move);
  if (aBox) return sphereBox(b, a, -move);
  return sphereBox(a, b, move);
}

std::optional<float> rayDistance(const WorldShape& s, const glm::vec3& origin,
                                 const glm::vec3& dir) {
  if (s.kind == ColliderShape::Sphere) {
    const glm::vec3 oc = origin - s.center;
    const float c = glm::dot(oc, oc) - s.radius * s.radius;
    const float b = glm::dot(oc, dir);
    if (c < 0.0f || b > 0.0f) return std::nullopt;  // inside, or pointing away
    const float disc = b * b - c;
    if (disc < 0.0f) return std::nullopt;
    return std::max(-b - std::sqrt(disc), 0.0f);
  }
  const glm::mat3 toLocal = glm::transpose(s.axes);
  const glm::vec3 o = toLocal * (origin - s.center);
  const glm::vec3 d = toLocal * dir;
  if (std::abs(o.x) < s.half.x && std::abs(o.y) < s.half.y && std::abs(o.z) < s.half.z)
    return std::nullopt;
  float tNear = 0.0f, tFar = INFINITY;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (std::abs(o[i]) > s.half[i]) return std::nullopt;
      continue;
    }
    float t0 = (-s.half[i] - o[i]) / d[i], t1 = (s.half[i] - o[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    tNear = std::max(tNear, t0);
    tFar = std::min(tFar, t1);
    if (tNear > tFar) return std::nullopt;
  }
  return tNear;
}

}  // namespace engine::physics
