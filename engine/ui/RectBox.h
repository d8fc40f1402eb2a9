// Where a UI element sits in its parent: anchors, pivot, size and offset in reference pixels.
// The element's transform stays the truth; anchors only move it when its parent changes size.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace engine::ui {

// The size of an element in its own reference pixels and the point (0..1) its origin sits at.
struct BoxShape {
  glm::vec2 size{0.0f};
  glm::vec2 pivot{0.5f};
};

// A rectangle in screen pixels (origin bottom-left).
struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(glm::vec2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
};

// Anchors are fractions (0..1) of the parent's rectangle. When both anchors are equal the box
// has a fixed `size`; when they differ it spans the anchored part of the parent plus `size`
// (so anchors [0,0]..[1,1] with size [0,0] fill the parent exactly).
//
// The transform's local position is the pivot relative to the parent's pivot, in the parent's
// reference pixels, so tweens and game code move UI through the ordinary transform. Below a
// canvas that makes an element's world position its position in screen pixels.
//
// When the box wakes it is placed once: the pivot goes to the anchor point plus `offset` plus
// whatever local x and y the object already had (its "position" in a scene file), so either
// may be used to place it. For centred anchors in a centred parent the anchor point is the
// parent's pivot, and offset and local position are the same thing.
//
// An object under a canvas without a RectBox fills its parent, offset by its local position.
class RectBox : public Component {
 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 size{100.0f, 100.0f};
  glm::vec2 offset{0.0f};

  static void describe(ClassBuilder& c);

  // The box's shape inside a parent of the given shape.
  BoxShape shapeIn(const BoxShape& parent) const;
  // Where the anchor point sits relative to the parent's pivot, in the parent's reference pixels.
  glm::vec2 anchorPoint(const BoxShape& parent) const;
  // Puts the box on its anchor the first time; afterwards moves it with its anchor point when
  // that point moves (the screen or the parent changed size, or anchors were changed).
  void place(const BoxShape& parent);
  // The pivot's current distance from its anchor point (follows tweens of the local position).
  glm::vec2 anchoredOffset() const;

 protected:
  void awake() override;
  void onEnable() override;

 private:
  bool placed_ = false;
  glm::vec2 lastAnchor_{0.0f};
};

// The shape of any object: a canvas is the whole screen in reference pixels, a RectBox is
// resolved against its parent, anything else fills its parent.
BoxShape shapeOf(const SceneObject& object, glm::vec2 canvasSize);
// The rectangle a shape covers on screen under the given world matrix (its object's transform).
PixelRect pixelRect(const glm::mat4& world, const BoxShape& shape);

}  // namespace engine::ui
