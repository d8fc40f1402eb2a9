// The shape of a path through points: straight segments or a centripetal Catmull-Rom curve,
// open or closed, measured by arc length so followers move at an even pace.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

namespace engine::tween {

enum class PathShape { Linear, Curved };

class Path {
 public:
  Path() = default;
  Path(std::vector<glm::vec3> points, PathShape shape, bool closed);

  const std::vector<glm::vec3>& points() const { return points_; }
  PathShape shape() const { return shape_; }
  bool closed() const { return closed_; }
  // Segments between points, the closing one included.
  std::size_t segmentCount() const { return segments_; }
  float length() const { return cumulative_.empty() ? 0.0f : cumulative_.back(); }

  // The point at a distance along the path, clamped to its ends.
  glm::vec3 at(float distance) const;
  // Distance from the start to waypoint i; i == point count on a closed path is the very end.
  float distanceOf(std::size_t waypoint) const;

 private:
  glm::vec3 onSegment(std::size_t segment, float u) const;
  glm::vec3 control(long i) const;

  std::vector<glm::vec3> points_;
  PathShape shape_ = PathShape::Linear;
  bool closed_ = false;
  std::size_t segments_ = 0;
  // Arc-length table: samplesPerSegment_ + 1 entries per segment boundary, flattened.
  std::size_t samples_ = 1;
  std::vector<float> cumulative_;
  std::vector<float> segmentStart_;
};

}  // namespace engine::tween
