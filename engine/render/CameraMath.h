// View and projection of a frame camera, and the conversions between screen pixels and world
// rays that aiming and picking need; the renderer uses the same functions.
#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "engine/render/FrameData.h"

namespace engine::render {

glm::vec3 forwardOf(const CameraView& camera);
glm::vec3 upOf(const CameraView& camera);
glm::vec3 rightOf(const CameraView& camera);

// Left-handed: the camera looks along +z of its own frame and x is right on screen.
glm::mat4 viewMatrix(const CameraView& camera);
// Nonsense values (fov outside 1..179, near <= 0, far <= near) are clamped to usable ones.
glm::mat4 projectionMatrix(const CameraView& camera, float aspect);

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

// `pixel` has its origin at the bottom-left of a viewport of `viewport` pixels.
Ray screenRay(const CameraView& camera, glm::vec2 pixel, glm::vec2 viewport);
// Null when the point is behind the camera.
std::optional<glm::vec2> worldToPixel(const CameraView& camera, glm::vec3 world,
                                      glm::vec2 viewport);

}  // namespace engine::render
