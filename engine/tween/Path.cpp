// Path geometry. Curves are sampled into an arc-length table once, when the path is made.
#include "engine/tween/Path.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine::tween {

namespace {
// Enough samples that the pace along a tight curve stays even to well under a percent.
constexpr std::size_t kCurveSamples = 64;
// Knot spacing floor: repeated points would otherwise divide by zero.
constexpr float kMinKnot = 1e-4f;

float knot(const glm::vec3& a, const glm::vec3& b) {
  return std::max(std::sqrt(glm::distance(a, b)), kMinKnot);
}

glm::vec3 mix(const glm::vec3& a, const glm::vec3& b, float ta, float tb, float t) {
  return a * ((tb - t) / (tb - ta)) + b * ((t - ta) / (tb - ta));
}
}  // namespace

Path::Path(std::vector<glm::vec3> points, PathShape shape, bool closed)
    : points_(std::move(points)), shape_(shape), closed_(closed) {
  const std::size_t n = points_.size();
  if (n < 2) {
    // A lone point (or none) is a path of length zero; closing it adds nothing.
    closed_ = false;
    segments_ = 0;
    cumulative_ = {0.0f};
    segmentStart_ = {0.0f};
    return;
  }
  segments_ = closed_ ? n : n - 1;
  samples_ = shape_ == PathShape::Curved ? kCurveSamples : 1;
  cumulative_.reserve(segments_ * samples_ + 1);
  cumulative_.push_back(0.0f);
  segmentStart_.reserve(segments_ + 1);
  float total = 0.0f;
  for (std::size_t s = 0; s < segments_; ++s) {
    segmentStart_.push_back(total);
    glm::vec3 prev = onSegment(s, 0.0f);
    for (std::size_t k = 1; k <= samples_; ++k) {
      const glm::vec3 p = onSegment(s, static_cast<float>(k) / static_cast<float>(samples_));
      total += glm::distance(prev, p);
      cumulative_.push_back(total);
      prev = p;
    }
  }
  segmentStart_.push_back(total);
}

glm::vec3 Path::control(long i) const {
  const long n = static_cast<long>(points_.size());
  if (closed_) return points_[static_cast<std::size_t>(((i % n) + n) % n)];
  // Open ends get a mirrored neighbour, so the curve leaves the first point heading for the next.
  if (i < 0) return 2.0f * points_[0] - points_[1];
  if (i >= n) return 2.0f * points_[n - 1] - points_[n - 2];
  return points_[static_cast<std::size_t>(i)];
}

glm::vec3 Path::onSegment(std::size_t segment, float u) const {
  const long s = static_cast<long>(segment);
  const glm::vec3 p1 = control(s), p2 = control(s + 1);
  if (shape_ == PathShape::Linear) return p1 + (p2 - p1) * u;
  if (u <= 0.0f) return p1;
  if (u >= 1.0f) return p2;
  const glm::vec3 p0 = control(s - 1), p3 = control(s + 2);
  // Barry-Goldman evaluation of the centripetal (alpha 0.5) Catmull-Rom segment p1..p2.
  const float t0 = 0.0f;
  const float t1 = t0 + knot(p0, p1);
  const float t2 = t1 + knot(p1, p2);
  const float t3 = t2 + knot(p2, p3);
  const float t = t1 + (t2 - t1) * u;
  const glm::vec3 a1 = mix(p0, p1, t0, t1, t);
  const glm::vec3 a2 = mix(p1, p2, t1, t2, t);
  const glm::vec3 a3 = mix(p2, p3, t2, t3, t);
  const glm::vec3 b1 = mix(a1, a2, t0, t2, t);
  const glm::vec3 b2 = mix(a2, a3, t1, t3, t);
  return mix(b1, b2, t1, t2, t);
}

float Path::distanceOf(std::size_t waypoint) const {
  return segmentStart_[std::min(waypoint, segmentStart_.size() - 1)];
}

glm::vec3 Path::at(float distance) const {
  if (points_.empty()) return glm::vec3(0.0f);
  if (segments_ == 0) return points_[0];
  const float total = length();
  if (distance <= 0.0f) return points_[0];
  if (distance >= total) return closed_ ? points_[0] : points_.back();
  // First table entry past the distance; the sample interval before it holds the point.
  const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), distance);
  const std::size_t hi = static_cast<std::size_t>(it - cumulative_.begin());
  const std::size_t lo = hi - 1;
  const float span = cumulative_[hi] - cumulative_[lo];
  const float frac = span > 0.0f ? (distance - cumulative_[lo]) / span : 0.0f;
  const std::size_t segment = lo / samples_;
  const float u = (static_cast<float>(lo % samples_) + frac) / static_cast<float>(samples_);
  return onSegment(segment, u);
}

}  // namespace engine::tween
