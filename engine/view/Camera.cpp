// Camera registration, the active-camera choice and the screen/world conversions, done with
// the renderer's own camera maths so that what is aimed at is what is drawn.
#include "engine/view/Camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

namespace engine {

namespace {
// Keeps a per-world list of enabled cameras and turns pixels into rays and world points into
// pixels. Enabling a camera adds it to the system's list and gives it a pointer back; disabling or
// destroying it takes it out, and a system that goes first clears the pointers of the cameras
// still listed, so either may be destroyed first. The conversions work on a snapshot of pose and
// lens, using the world's screen or a default when no camera system exists.
const Screen kDefaultScreen{};

const Screen& usable(const Screen& s) {
  if (s.valid()) return s;
  log::warning("screen size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
               " is not usable; taking 1280x720");
  return kDefaultScreen;
}
}  // namespace

bool Screen::valid() const {
  // The finite checks are needed because infinity would pass the comparison with 1.
  return std::isfinite(width) && std::isfinite(height) && width >= 1.0f && height >= 1.0f;
}

CameraSystem::~CameraSystem() {
  for (Camera* c : cameras_) c->system_ = nullptr;
}

void CameraSystem::setScreen(const Screen& screen) {
  if (!screen.valid()) {
    log::warning("screen size " + std::to_string(screen.width) + "x" +
                 std::to_string(screen.height) + " refused; keeping " +
                 std::to_string(screen_.width) + "x" + std::to_string(screen_.height));
    return;
  }
  screen_ = screen;
}

Camera* CameraSystem::active() const {
  Camera* best = nullptr;
  // The list is in enabling order and >= lets a later entry win a tie: depths 0, 1, 1 pick the
  // third camera.
  for (Camera* c : cameras_)
    if (!best || c->depth >= best->depth) best = c;
  return best;
}

Camera* activeCamera(World& world) {
  CameraSystem* s = world.findSystem<CameraSystem>();
  return s ? s->active() : nullptr;
}

void Camera::describe(ClassBuilder& c) {
  c.field("fieldOfView", &Camera::fieldOfView);
  c.field("near", &Camera::nearClip);
  c.field("far", &Camera::farClip);
  c.field("clearColor", &Camera::clearColor);
  c.field("depth", &Camera::depth);
}

Camera::~Camera() {
  if (system_) std::erase(system_->cameras_, this);
}

void Camera::onEnable() {
  system_ = &world().system<CameraSystem>();
  // Removing any earlier entry first keeps the camera listed once and puts it at the end, where it
  // wins ties.
  std::erase(system_->cameras_, this);
  system_->cameras_.push_back(this);
}

void Camera::onDisable() {
  if (system_) std::erase(system_->cameras_, this);
  system_ = nullptr;
}

glm::vec3 Camera::forward() const {
  return transform().forward();
}

render::CameraView Camera::frameCamera() const {
  render::CameraView c;
  c.position = transform().position();
  c.rotation = transform().rotation();
  c.fovY = fieldOfView;
  c.nearPlane = nearClip;
  c.farPlane = farClip;
  c.clearColor = clearColor;
  return c;
}

render::Ray Camera::screenPointToRay(glm::vec2 pixel, const Screen& screen) const {
  const render::CameraView cam = frameCamera();
  if (!std::isfinite(pixel.x) || !std::isfinite(pixel.y)) {
    log::warning("screen point is not a number; the ray goes straight ahead");
    return {cam.position, render::forwardOf(cam)};
  }
  return render::screenRay(cam, pixel, usable(screen).size());
}

render::Ray Camera::screenPointToRay(glm::vec2 pixel) const {
  const CameraSystem* s = world().findSystem<CameraSystem>();
  return screenPointToRay(pixel, s ? s->screen() : kDefaultScreen);
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& point, const Screen& screen) const {
  const render::CameraView cam = frameCamera();
  const glm::vec2 size = usable(screen).size();
  // Measured along the view direction, not as the straight distance to the point, so it turns
  // negative behind the camera.
  const float ahead = glm::dot(point - cam.position, render::forwardOf(cam));
  const std::optional<glm::vec2> pixel = render::worldToPixel(cam, point, size);
  // When the projection gives no pixel, the screen's centre fills x and y, and callers must go by
  // z.
  return pixel ? glm::vec3(*pixel, ahead) : glm::vec3(size * 0.5f, ahead);
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& point) const {
  const CameraSystem* s = world().findSystem<CameraSystem>();
  return worldToScreenPoint(point, s ? s->screen() : kDefaultScreen);
}

}  // namespace engine
