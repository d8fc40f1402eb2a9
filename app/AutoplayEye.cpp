// The eye bot's sight and hand. Sight is the screen: a target's drawn meshes projected through
// the main camera, and the crosshair where the HUD draws it. The hand never reads the bow's
// inner state; it learns how the crosshair answers a drag from watching it.
#include "app/AutoplayEye.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

#include "engine/render/MeshDesc.h"

namespace app {

namespace {

constexpr float kKeep = 0.999f;     // the crosshair keeps gliding: its speed fades very slowly
constexpr float kCloseIn = 14.0f;   // frames to close the gap at the speed asked for
constexpr float kTopSpeed = 9.0f;   // pixels a frame the crosshair is asked to cross the screen
constexpr float kFirmness = 0.6f;   // share of the wanted change of speed asked for each frame
constexpr float kMostDrag = 60.0f;  // pixels a frame the hand moves at most

// The crosshair should be moving but is not, far from where it should be.
constexpr float kFar = 25.0f, kStill = 0.05f, kMeant = 0.5f, kWoundUp = 120.0f;

float clampLength(glm::vec2& v, float most) {
  const float len = glm::length(v);
  if (len > most) v *= most / len;
  return len;
}

}  // namespace

std::optional<engine::render::Bounds> DrawnBounds::of(const engine::SceneObject& thing) {
  engine::render::Bounds box{glm::vec3(1e30f), glm::vec3(-1e30f)};
  bool any = false;
  add(thing, box, any);
  if (!any) return std::nullopt;
  return box;
}

void DrawnBounds::add(const engine::SceneObject& o, engine::render::Bounds& box, bool& any) {
  if (!o.activeInHierarchy()) return;
  if (const auto* look = o.getComponent<engine::MeshRenderer>(); look && look->enabled()) {
    auto kept = local_.find(look);
    if (kept == local_.end()) {
      std::string error;
      const auto desc = engine::render::MeshDesc::fromJson(look->mesh, &error);
      kept =
          local_.emplace(look, desc ? engine::render::localBounds(*desc) : engine::render::Bounds{})
              .first;
    }
    const engine::render::Bounds& local = kept->second;
    for (int k = 0; k < 8; ++k) {
      const glm::vec3 corner(k & 1 ? local.max.x : local.min.x, k & 2 ? local.max.y : local.min.y,
                             k & 4 ? local.max.z : local.min.z);
      const glm::vec3 p = o.transform().transformPoint(corner);
      box.min = glm::min(box.min, p);
      box.max = glm::max(box.max, p);
    }
    any = true;
  }
  for (std::size_t i = 0; i < o.childCount(); ++i) add(*o.child(i), box, any);
}

std::optional<OnScreen> onScreen(const engine::render::Bounds& box, const engine::Camera& lens) {
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (int k = 0; k < 8; ++k) {
    const glm::vec3 corner(k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y,
                           k & 4 ? box.max.z : box.min.z);
    const glm::vec3 p = lens.worldToScreenPoint(corner);
    if (p.z <= 0.05f) return std::nullopt;
    lo = glm::min(lo, glm::vec2(p));
    hi = glm::max(hi, glm::vec2(p));
  }
  return OnScreen{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

glm::vec2 CrosshairHand::drag(glm::vec2 gap, glm::vec2 sweep, glm::vec2 pointSpeed) {
  if (seen_) {
    // How much the last drag changed the sweep: the answer the next drag is sized by.
    const float dragged = glm::dot(lastDrag_, lastDrag_);
    if (dragged > 16.0f) {
      const float answer = glm::dot(sweep - sweep_ * kKeep, lastDrag_) / dragged;
      if (answer > 0.25f * gain_ && answer < 4.0f * gain_) gain_ += 0.1f * (answer - gain_);
    }
  }
  seen_ = true;
  sweep_ = sweep;
  // Where the view turns freely its sweep tells how far the drag is ahead of it; where it
  // stands at an edge, only the drags since tell.
  const glm::vec2 told = sweep / gain_;
  for (int i = 0; i < 2; ++i)
    windup_[i] = std::abs(sweep[i]) > kStill ? told[i] : windup_[i] - sweep[i] / turn_;

  glm::vec2 closing = gap / kCloseIn;
  clampLength(closing, kTopSpeed);
  const glm::vec2 want = pointSpeed + closing;
  glm::vec2 d = (want - sweep * kKeep) * (kFirmness / gain_);
  clampLength(d, kMostDrag);

  // Dragged well past the view, which does not follow: it stands at the edge of its reach.
  const bool held = glm::length(gap) > kFar && glm::length(sweep) < kStill &&
                    glm::length(want) > kMeant && glm::length(windup_) > kWoundUp;
  stuckFrames_ = held ? stuckFrames_ + 1 : 0;
  lastDrag_ = d;
  return d;
}

void CrosshairHand::moved(glm::vec2 actual) {
  lastDrag_ = actual;
  windup_ += actual;
}

void CrosshairHand::beginDraw() {
  seen_ = false;
  stuckFrames_ = 0;
  lastDrag_ = glm::vec2(0.0f);
}

}  // namespace app
