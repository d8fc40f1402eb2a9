// Walking the focus: Tab in reading order (top row first, left to right, round at the ends),
// the d-pad to the nearest button that way.
#include "engine/ui/Focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/CanvasMapping.h"
#include "engine/ui/Button.h"

namespace engine::ui {

namespace {
glm::vec2 centreOf(const PixelRect& r) {
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}
}  // namespace

FocusRing::FocusRing(World& world)
    : ui_(world.system<UiSystem>()),
      controls_(world.system<Controls>()),
      pointer_(world.system<Pointer>()) {
  controls_.setPrimaryActivates([this] { return focused_.get() != nullptr; });
}

void FocusRing::beginFrame(World&) {
  const bool asked = controls_.activatePressed() || controls_.pressed(Control::FocusNext) ||
                     controls_.pressed(Control::FocusPrev) || controls_.pressed(Control::NavUp) ||
                     controls_.pressed(Control::NavDown) || controls_.pressed(Control::NavLeft) ||
                     controls_.pressed(Control::NavRight);
  // Most frames nobody uses the focus: they cost nothing.
  if (!asked && !focused_) return;
  ui_.reachable(reachable_);
  // Reading order: rows from the top of the screen (y grows upwards), then left to right, then
  // draw order. A plain sort with a full order: a stable one would allocate every frame.
  std::sort(reachable_.begin(), reachable_.end(), [](const auto& a, const auto& b) {
    const glm::vec2 ca = centreOf(a.rect), cb = centreOf(b.rect);
    if (std::abs(ca.y - cb.y) > 1.0f) return ca.y > cb.y;
    if (ca.x != cb.x) return ca.x < cb.x;
    return a.drawIndex < b.drawIndex;
  });
  Clickable* now = focused_.get();
  const auto here = std::find_if(reachable_.begin(), reachable_.end(),
                                 [&](const auto& r) { return r.target == now; });
  if (!now || here == reachable_.end() || pointer_.down()) {
    focused_.reset();
  } else {
    rect_ = here->rect;
  }

  if (controls_.pressed(Control::FocusNext)) move(Step::Next);
  if (controls_.pressed(Control::FocusPrev)) move(Step::Previous);
  if (controls_.pressed(Control::NavUp)) move(Step::Up);
  if (controls_.pressed(Control::NavDown)) move(Step::Down);
  if (controls_.pressed(Control::NavLeft)) move(Step::Left);
  if (controls_.pressed(Control::NavRight)) move(Step::Right);
  if (controls_.activatePressed())
    if (Clickable* c = focused_.get()) ui_.activate(*c);
}

void FocusRing::move(Step step) {
  if (reachable_.empty()) return;
  Clickable* now = focused_.get();
  const auto here = std::find_if(reachable_.begin(), reachable_.end(),
                                 [&](const auto& r) { return r.target == now; });
  const UiSystem::Reachable* chosen = nullptr;
  if (!now || here == reachable_.end()) {
    // The first press only shows where the focus starts.
    chosen = step == Step::Previous ? &reachable_.back() : &reachable_.front();
  } else if (step == Step::Next || step == Step::Previous) {
    const auto n = static_cast<std::ptrdiff_t>(reachable_.size());
    const std::ptrdiff_t at = here - reachable_.begin();
    chosen = &reachable_[static_cast<std::size_t>((at + (step == Step::Next ? 1 : n - 1)) % n)];
  } else {
    const glm::vec2 dir = step == Step::Up     ? glm::vec2(0, 1)
                          : step == Step::Down ? glm::vec2(0, -1)
                          : step == Step::Left ? glm::vec2(-1, 0)
                                               : glm::vec2(1, 0);
    const glm::vec2 from = centreOf(here->rect);
    float best = std::numeric_limits<float>::max();
    for (const auto& r : reachable_) {
      if (r.target == now) continue;
      const glm::vec2 d = centreOf(r.rect) - from;
      const float along = d.x * dir.x + d.y * dir.y;
      if (along <= 0.5f) continue;
      // Straight ahead beats off to the side: sideways distance counts double.
      const float across = std::abs(d.x * dir.y - d.y * dir.x);
      const float cost = along + 2.0f * across;
      if (cost < best) {
        best = cost;
        chosen = &r;
      }
    }
    if (!chosen) return;  // nothing further that way: the focus stays
  }
  focused_ = chosen->target;
  rect_ = chosen->rect;
}

void FocusRing::appendDraw(std::vector<render::UiDraw>& out) const {
  if (!focused_) return;
  const render::CanvasMapping mapping = render::CanvasMapping::forViewport(ui_.screenSize());
  const float pad = kRingWidth * 1.5f;
  const glm::vec2 lo = mapping.toCanvas({rect_.x, rect_.y}) - pad;
  const glm::vec2 hi = mapping.toCanvas({rect_.x + rect_.width, rect_.y + rect_.height}) + pad;
  // Four bars, so the ring draws the same whatever the button's own shape.
  const float w = kRingWidth;
  const render::Rect bars[] = {{lo.x, lo.y, hi.x - lo.x, w},
                               {lo.x, hi.y - w, hi.x - lo.x, w},
                               {lo.x, lo.y, w, hi.y - lo.y},
                               {hi.x - w, lo.y, w, hi.y - lo.y}};
  for (const render::Rect& r : bars) {
    render::UiImage bar;
    bar.rect = r;
    bar.color = kRingColor;
    out.emplace_back(bar);
  }
}

}  // namespace engine::ui
