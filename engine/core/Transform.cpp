// Transform maths; world values walk up the parent chain on demand.
#include "engine/core/Transform.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

// Converts between degree Euler angles and quaternions, and keeps each object's pose as local
// values from which world ones are worked out by recursion through the parents, with nothing
// cached. World setters convert into the parent's space before storing. Pose changes go through
// markPoseChanged(), which stamps the transform from the world's clock and, while changes are
// watched, lists it once until take() empties the list.
glm::quat quatFromEuler(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  // The rightmost factor turns a vector first. eulerFromQuat() extracts in this same Y, X, Z
  // order, so the two must change together.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

namespace {
float wrap360(float deg) {
  float w = std::fmod(deg, 360.0f);
  // fmod keeps the sign: -90 stays -90 and becomes 270 here. A tiny negative such as -1e-9 rounds
  // to exactly 360, which the next check turns into 0.
  if (w < 0) w += 360.0f;
  // Values a hair under 360 read as 0, so 0 does not flicker between 0 and 359.9999.
  if (w >= 360.0f - 1e-4f) w = 0.0f;
  return w;
}
}  // namespace

glm::vec3 eulerFromQuat(const glm::quat& q) {
  float yaw = 0, pitch = 0, roll = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), yaw, pitch, roll);
  return {wrap360(glm::degrees(pitch)), wrap360(glm::degrees(yaw)), wrap360(glm::degrees(roll))};
}

void PoseChanges::take(std::vector<SceneObject*>& out) {
  out.clear();
  for (Transform* t : listed_) {
    if (!t) continue;
    // Zero marks it unlisted, so its next change lists it again.
    t->listedAt_ = 0;
    out.push_back(&t->owner_);
  }
  listed_.clear();
}

Transform::~Transform() {
  // The slot is nulled, not erased, because other transforms remember their places by number;
  // listedAt_ 3 means slot 2.
  if (listedAt_ != 0) owner_.world().poseChanges().listed_[listedAt_ - 1] = nullptr;
}

void Transform::markPoseChanged() {
  World& world = owner_.world();
  stamp_ = world.advancePoseClock();
  PoseChanges& changes = world.poseChanges();
  if (listedAt_ != 0 || !changes.watching_) return;
  changes.listed_.push_back(this);
  listedAt_ = static_cast<std::uint32_t>(changes.listed_.size());
}

void Transform::setLocalRotation(const glm::quat& q) {
  localRotation_ = glm::normalize(q);
  markPoseChanged();
}

glm::mat4 Transform::localMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

glm::mat4 Transform::worldMatrix() const {
  const SceneObject* parent = owner_.parent();
  return parent ? parent->transform().worldMatrix() * localMatrix() : localMatrix();
}

glm::vec3 Transform::position() const {
  const SceneObject* parent = owner_.parent();
  return parent ? parent->transform().transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(const glm::vec3& p) {
  const SceneObject* parent = owner_.parent();
  // Stored relative to the parent, so the parent's current pose decides the result.
  localPosition_ = parent ? parent->transform().inverseTransformPoint(p) : p;
  markPoseChanged();
}

glm::quat Transform::rotation() const {
  const SceneObject* parent = owner_.parent();
  return parent ? parent->transform().rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(const glm::quat& q) {
  const SceneObject* parent = owner_.parent();
  // Under a parent yawed 90 degrees, a world yaw of 120 is stored as 30.
  setLocalRotation(parent ? glm::inverse(parent->transform().rotation()) * q : q);
}

glm::vec3 Transform::lossyScale() const {
  const SceneObject* parent = owner_.parent();
  return parent ? parent->transform().lossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::transformPoint(const glm::vec3& local) const {
  return glm::vec3(worldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(worldMatrix()) * glm::vec4(world, 1.0f));
}

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  const glm::vec3 dir = target - position();
  // A target at the object's own position gives no direction, so the rotation stays as it was.
  if (glm::length(dir) < 1e-6f) return;
  glm::vec3 up = worldUp;
  // Looking straight up or down: any up that is not parallel will do.
  if (std::abs(glm::dot(glm::normalize(dir), glm::normalize(up))) > 0.9999f) up = {0, 0, 1};
  setRotation(glm::quatLookAtLH(glm::normalize(dir), up));
}

void Transform::translate(const glm::vec3& delta, bool inWorldSpace) {
  setPosition(position() + (inWorldSpace ? delta : rotation() * delta));
}

void Transform::rotate(const glm::vec3& degrees, bool inWorldSpace) {
  const glm::quat q = quatFromEuler(degrees);
  // Multiplying on the left turns about the world's axes, on the right about the object's own.
  if (inWorldSpace)
    setRotation(q * rotation());
  else
    setLocalRotation(localRotation_ * q);
}

}  // namespace engine
