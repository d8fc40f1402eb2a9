// Camera matrices and screen/world conversions.
#include "engine/render/CameraMath.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine::render {
namespace {

struct SafeLens {
  float fovY, nearPlane, farPlane;
};

SafeLens lensOf(const CameraView& c) {
  // Finiteness is tested first because std::clamp would let NaN through. A fovY of 200 becomes
  // 179, while NaN becomes 60.
  SafeLens l{std::isfinite(c.fovY) ? std::clamp(c.fovY, 1.0f, 179.0f) : 60.0f,
             std::isfinite(c.nearPlane) && c.nearPlane > 0.0f ? c.nearPlane : 0.1f,
             std::isfinite(c.farPlane) ? c.farPlane : 1000.0f};
  // Keeps far beyond near, since the projection divides by their difference: near 10 with far 5
  // gives far 10.1.
  l.farPlane = std::max(l.farPlane, l.nearPlane * 1.01f);
  return l;
}

// A zero or non-finite quaternion cannot be normalised, so it yields the identity (glm's
// constructor takes w first).
glm::quat safeRotation(const CameraView& c) {
  float len = glm::length(c.rotation);
  return std::isfinite(len) && len > 1e-6f ? c.rotation / len : glm::quat(1, 0, 0, 0);
}

}  // namespace

glm::vec3 forwardOf(const CameraView& camera) {
  return safeRotation(camera) * glm::vec3(0, 0, 1);
}
glm::vec3 upOf(const CameraView& camera) {
  return safeRotation(camera) * glm::vec3(0, 1, 0);
}
glm::vec3 rightOf(const CameraView& camera) {
  return safeRotation(camera) * glm::vec3(1, 0, 0);
}

glm::mat4 viewMatrix(const CameraView& camera) {
  // lookAtLH expects a target point rather than a direction, hence the added position.
  return glm::lookAtLH(camera.position, camera.position + forwardOf(camera), upOf(camera));
}

glm::mat4 projectionMatrix(const CameraView& camera, float aspect) {
  SafeLens l = lensOf(camera);
  if (!std::isfinite(aspect) || aspect <= 0.0f) aspect = 1.0f;
  // The NO variant maps depth to -1..1.
  return glm::perspectiveLH_NO(glm::radians(l.fovY), aspect, l.nearPlane, l.farPlane);
}

Ray screenRay(const CameraView& camera, glm::vec2 pixel, glm::vec2 viewport) {
  // Maps 0..viewport to -1..1: x 960 of 1280 gives 0.5. An empty viewport gives the centre ray.
  glm::vec2 ndc = viewport.x > 0 && viewport.y > 0 ? pixel / viewport * 2.0f - 1.0f : glm::vec2(0);
  float tanHalf = std::tan(glm::radians(lensOf(camera).fovY) * 0.5f);
  float aspect = viewport.y > 0 ? viewport.x / viewport.y : 1.0f;
  // One unit ahead, the view reaches tanHalf up and tanHalf * aspect sideways; with fovY 90 and
  // aspect 2, the right edge is 2 units out.
  glm::vec3 dir = forwardOf(camera) + rightOf(camera) * (ndc.x * tanHalf * aspect) +
                  upOf(camera) * (ndc.y * tanHalf);
  return {camera.position, glm::normalize(dir)};
}

std::optional<glm::vec2> worldToPixel(const CameraView& camera, glm::vec3 world,
                                      glm::vec2 viewport) {
  float aspect = viewport.y > 0 ? viewport.x / viewport.y : 1.0f;
  glm::vec4 clip = projectionMatrix(camera, aspect) * viewMatrix(camera) * glm::vec4(world, 1.0f);
  // Here w is the distance along the camera's forward axis, so this also avoids dividing by zero.
  // Points ahead but outside the view still return a pixel, beyond the viewport.
  if (clip.w <= 1e-6f) return std::nullopt;
  glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return (ndc * 0.5f + 0.5f) * viewport;
}

}  // namespace engine::render
