// What the eye bot sees: where a target is drawn on the screen, where the crosshair stands, and
// the hand that drags the crosshair onto a point the way a player's does, by watching it move.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <unordered_map>

#include "engine/core/SceneObject.h"
#include "engine/render/MeshGeometry.h"
#include "engine/view/Camera.h"
#include "engine/view/MeshRenderer.h"

namespace app {

// The world box a thing's drawn meshes fill, worked out from the meshes as the renderer has them.
class DrawnBounds {
 public:
  // None when nothing of it is drawn.
  std::optional<engine::render::Bounds> of(const engine::SceneObject& thing);
  void forget() { local_.clear(); }

 private:
  void add(const engine::SceneObject& o, engine::render::Bounds& box, bool& any);
  std::unordered_map<const engine::MeshRenderer*, engine::render::Bounds> local_;
};

// Where a world box shows on the screen: the middle of the rectangle its corners cover and half
// that rectangle's size, in screen pixels; none when part of it is behind the eye.
struct OnScreen {
  glm::vec2 centre{0.0f};
  glm::vec2 half{0.0f};
};
std::optional<OnScreen> onScreen(const engine::render::Bounds& box, const engine::Camera& lens);

// The hand on the pointer. The drag does not turn the view at once: it moves a point the view
// glides towards, so the view turns the faster the further the drag has gone, and the crosshair
// sweeps over the scene at that speed. The hand works on what it sees: the gap between the
// crosshair and the point it wants, how fast the crosshair sweeps over the still scene, how fast
// the point itself moves, and how much the last drag changed the sweep.
class CrosshairHand {
 public:
  // `gain`: a first guess of the change of sweep, pixels a frame, per pixel dragged; `turn`:
  // pixels the crosshair sweeps for the view to follow one pixel of drag.
  CrosshairHand(float gain, float turn) : gain_(gain), turn_(turn) {}

  // A new draw: the view has stood still since the last one.
  void beginDraw();

  // The drag, in pixels, for this frame.
  glm::vec2 drag(glm::vec2 gap, glm::vec2 sweep, glm::vec2 pointSpeed);
  // The drag the pointer could make of it, kept in by the edges of where it may go.
  void moved(glm::vec2 actual);
  // The view has stood at the edge of where it can turn for a while, short of the point.
  bool stuck() const { return stuckFrames_ > kStuckFrames; }
  // How far, in pixels of drag, the drags have gone beyond where the view has followed: what a
  // view held at the edge of its reach leaves, and what a short grip can take back.
  glm::vec2 windup() const { return windup_; }
  void takeBack(glm::vec2 dragged) { windup_ += dragged; }

 private:
  static constexpr int kStuckFrames = 40;
  float gain_;
  float turn_;
  glm::vec2 windup_{0.0f};
  bool seen_ = false;
  glm::vec2 sweep_{0.0f};
  glm::vec2 lastDrag_{0.0f};
  int stuckFrames_ = 0;
};

}  // namespace app
