// Position, rotation and scale of a scene object, local to its parent, with world values derived.
#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

class SceneObject;
class Transform;

// The objects whose local pose changed (or that were re-parented) since the list was last
// taken, each once, so that whoever keeps work derived from poses (the physics' kept shapes)
// redoes it only below those and never walks the still ones. Kept only once someone watches:
// a world without physics lists nothing.
class PoseChanges {
 public:
  PoseChanges() = default;
  PoseChanges(const PoseChanges&) = delete;
  PoseChanges& operator=(const PoseChanges&) = delete;

  void watch() { watching_ = true; }
  bool watching() const { return watching_; }
  bool empty() const { return listed_.empty(); }
  // Moves the listed objects (destroyed ones left out) into `out`, and starts a new list.
  void take(std::vector<SceneObject*>& out);

 private:
  friend class Transform;
  std::vector<Transform*> listed_;  // null where a listed object was destroyed since
  bool watching_ = false;
};

// Euler angles are degrees, applied roll (z) first, then pitch (x), then yaw (y).
glm::quat quatFromEuler(const glm::vec3& degrees);
// Each angle in [0, 360).
glm::vec3 eulerFromQuat(const glm::quat& q);

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  const glm::vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    markPoseChanged();
  }
  const glm::quat& localRotation() const { return localRotation_; }
  void setLocalRotation(const glm::quat& q);
  glm::vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
  void setLocalEulerAngles(const glm::vec3& degrees) { setLocalRotation(quatFromEuler(degrees)); }
  const glm::vec3& localScale() const { return localScale_; }
  void setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    markPoseChanged();
  }

  glm::vec3 position() const;
  void setPosition(const glm::vec3& p);
  glm::quat rotation() const;
  void setRotation(const glm::quat& q);
  glm::vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  void setEulerAngles(const glm::vec3& degrees) { setRotation(quatFromEuler(degrees)); }
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  glm::mat4 localMatrix() const;
  glm::mat4 worldMatrix() const;
  glm::vec3 transformPoint(const glm::vec3& local) const;
  glm::vec3 inverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 transformDirection(const glm::vec3& local) const { return rotation() * local; }

  void lookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});
  void translate(const glm::vec3& delta, bool inWorldSpace = false);
  void rotate(const glm::vec3& degrees, bool inWorldSpace = false);

  // When the local pose last changed (or the object was re-parented), on the world's pose clock.
  // A world pose worked out when neither the object nor any ancestor had changed since still
  // holds. Every change also lists the object in the world's PoseChanges.
  std::uint64_t poseStamp() const { return stamp_; }
  void markPoseChanged();

 private:
  friend class PoseChanges;
  SceneObject& owner_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  std::uint64_t stamp_ = 0;
  std::uint32_t listedAt_ = 0;  // place in the world's PoseChanges plus one; 0 when not listed
};

}  // namespace engine
