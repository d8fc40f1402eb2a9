// Viewport fields, its camera and light, and its sign-in with the UI system.
#include "engine/ui/Viewport.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

void Viewport::describe(ClassBuilder& c) {
  c.field("eye", &Viewport::eye);
  c.field("target", &Viewport::target);
  c.field("fieldOfView", &Viewport::fieldOfView);
  c.field("near", &Viewport::nearClip);
  c.field("far", &Viewport::farClip);
  c.field("clearColor", &Viewport::clearColor);
  c.field("lightDirection", &Viewport::lightDirection);
  c.field("lightColor", &Viewport::lightColor);
  c.field("ambient", &Viewport::ambient);
}

render::CameraView Viewport::camera() const {
  render::CameraView c;
  c.position = eye;
  c.fovY = fieldOfView;
  c.nearPlane = nearClip;
  c.farPlane = farClip;
  c.clearColor = clearColor;
  glm::vec3 dir = target - eye;
  const float len = glm::length(dir);
  if (std::isfinite(len) && len > 1e-6f) {
    dir /= len;
    // Looking straight up or down: any up that is not parallel will do.
    const glm::vec3 up = std::abs(dir.y) > 0.9999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    c.rotation = glm::quatLookAtLH(dir, up);
  }
  return c;
}

render::Light Viewport::light() const {
  render::Light l;
  l.direction = lightDirection;
  l.color = glm::vec3(lightColor);
  l.ambient = glm::vec3(ambient);
  return l;
}

// Signed in from waking to the end, enabled or not: a switched-off viewport draws nothing,
// and what lies below it must not turn up in the level's view instead.
void Viewport::awake() {
  warnIfNoCanvas(*this, "Viewport");
  world().system<UiSystem>().addViewport(*this);
}

void Viewport::onDestroy() {
  if (UiSystem* ui = world().findSystem<UiSystem>()) ui->removeViewport(*this);
}

}  // namespace engine::ui
