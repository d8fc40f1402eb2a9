// The root of a UI tree: the 1280x720 reference canvas scaled to the screen by its height.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Component.h"

namespace engine::ui {

// The canvas keeps its object's transform at the screen's centre, scaled to screen pixels per
// reference pixel. That is what makes the world position of every element below it its
// position in screen pixels. Its reference height is always 720; its width follows the
// screen's shape (1280 on 16:9, 960 on 4:3), so edge anchors stay on the screen's edges.
// Canvases draw by `sortOrder` (higher on top), then in tree order. A canvas inside another
// canvas's tree draws as a canvas of its own.
class Canvas : public Component {
 public:
  int sortOrder = 0;

  static void describe(ClassBuilder& c) { c.field("sortOrder", &Canvas::sortOrder); }

  // Moves and scales the object to the screen; the UI system calls it when the screen changes.
  void fit(glm::vec2 screenPixels);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine::ui
