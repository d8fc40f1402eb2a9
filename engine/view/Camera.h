// The camera component: lens, clear colour and draw priority of a scene camera, the rays and
// screen points that aiming and the HUD need, and which camera draws the frame.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/render/CameraMath.h"
#include "engine/render/FrameData.h"

namespace engine {

// The drawable area in pixels, origin at the bottom-left.
struct Screen {
  float width = 1280.0f;
  float height = 720.0f;

  glm::vec2 size() const { return {width, height}; }
  bool valid() const;
};

class Camera;

// Per-world camera bookkeeping: the screen the cameras project onto (the window loop sets it,
// headless runs keep 1280x720) and the enabled cameras, in the order they were enabled.
class CameraSystem : public System {
 public:
  explicit CameraSystem(World&) {}
  ~CameraSystem() override;
  CameraSystem(const CameraSystem&) = delete;
  CameraSystem& operator=(const CameraSystem&) = delete;

  const Screen& screen() const { return screen_; }
  // Refuses (with a warning) a size that is not a positive number of pixels.
  void setScreen(const Screen& screen);

  // The enabled camera on an active object with the highest depth; among equals the one
  // enabled last, so switching to a camera by activating it just works.
  Camera* active() const;

 private:
  friend class Camera;
  Screen screen_;
  std::vector<Camera*> cameras_;
};

class Camera : public Component {
 public:
  Camera() = default;
  ~Camera() override;

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 1000.0f;
  glm::vec4 clearColor{0.55f, 0.75f, 0.95f, 1.0f};
  float depth = 0.0f;  // the highest depth draws

  static void describe(ClassBuilder& c);

  glm::vec3 forward() const;
  // What the renderer draws from: this camera's world pose and lens.
  render::CameraView frameCamera() const;

  // The ray from the camera through a pixel (origin bottom-left); unit direction.
  render::Ray screenPointToRay(glm::vec2 pixel, const Screen& screen) const;
  render::Ray screenPointToRay(glm::vec2 pixel) const;
  // x, y: the pixel a world point shows at; z: its distance in front of the camera along the
  // view direction (0 or less: level with or behind the camera, where x and y mean nothing).
  glm::vec3 worldToScreenPoint(const glm::vec3& point, const Screen& screen) const;
  glm::vec3 worldToScreenPoint(const glm::vec3& point) const;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class CameraSystem;
  CameraSystem* system_ = nullptr;
};

// The camera that draws this frame, or null when none is enabled on an active object.
Camera* activeCamera(World& world);

}  // namespace engine
