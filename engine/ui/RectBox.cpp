// Box layout: resolving sizes against parents and keeping elements on their anchors.
#include "engine/ui/RectBox.h"

#include <glm/common.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void RectBox::describe(ClassBuilder& c) {
  c.field("anchorMin", &RectBox::anchorMin);
  c.field("anchorMax", &RectBox::anchorMax);
  c.field("pivot", &RectBox::pivot);
  c.field("size", &RectBox::size);
  c.field("offset", &RectBox::offset);
}

BoxShape RectBox::shapeIn(const BoxShape& parent) const {
  const glm::vec2 s = (anchorMax - anchorMin) * parent.size + size;
  return {glm::max(s, glm::vec2(0.0f)), pivot};
}

glm::vec2 RectBox::anchorPoint(const BoxShape& parent) const {
  const glm::vec2 at = anchorMin + (anchorMax - anchorMin) * pivot;
  return parent.size * (at - parent.pivot);
}

void RectBox::place(const BoxShape& parent) {
  const glm::vec2 anchor = anchorPoint(parent);
  glm::vec3 p = transform().localPosition();
  if (!placed_) {
    // A position given in the scene file counts from the anchor too, so it is not lost.
    p.x += anchor.x + offset.x;
    p.y += anchor.y + offset.y;
    placed_ = true;
  } else if (anchor != lastAnchor_) {
    p.x += anchor.x - lastAnchor_.x;
    p.y += anchor.y - lastAnchor_.y;
  } else {
    return;
  }
  lastAnchor_ = anchor;
  transform().setLocalPosition(p);
}

glm::vec2 RectBox::anchoredOffset() const {
  return glm::vec2(transform().localPosition()) - lastAnchor_;
}

namespace {
BoxShape parentShapeOf(const SceneObject& o, glm::vec2 canvasSize) {
  return o.parent() ? shapeOf(*o.parent(), canvasSize) : BoxShape{canvasSize, glm::vec2(0.5f)};
}
glm::vec2 canvasSizeFor(World& w) {
  return w.system<UiSystem>().canvasSize();
}
}  // namespace

// Placed when it wakes, so whatever runs after it (an opening page's tweens) sees it in place.
void RectBox::awake() {
  place(parentShapeOf(object(), canvasSizeFor(world())));
}

// A page shown again after the screen changed size catches up before its own code runs.
void RectBox::onEnable() {
  place(parentShapeOf(object(), canvasSizeFor(world())));
}

BoxShape shapeOf(const SceneObject& o, glm::vec2 canvasSize) {
  if (o.getComponent<Canvas>()) return {canvasSize, glm::vec2(0.5f)};
  const BoxShape parent = parentShapeOf(o, canvasSize);
  if (const RectBox* box = o.getComponent<RectBox>()) return box->shapeIn(parent);
  return parent;
}

PixelRect pixelRect(const glm::mat4& m, const BoxShape& shape) {
  const glm::vec2 lo = -shape.pivot * shape.size;
  const glm::vec2 hi = (glm::vec2(1.0f) - shape.pivot) * shape.size;
  const glm::vec2 a(m * glm::vec4(lo, 0.0f, 1.0f));
  const glm::vec2 b(m * glm::vec4(hi, 0.0f, 1.0f));
  const glm::vec2 mn = glm::min(a, b);
  const glm::vec2 mx = glm::max(a, b);
  return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

}  // namespace engine::ui
