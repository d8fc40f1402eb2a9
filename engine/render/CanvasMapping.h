// Maps the 1280x720 UI reference canvas onto a viewport: scaled by height, centred horizontally.
// The renderer and UI hit testing share it, so what is drawn is what is clicked.
#pragma once

#include <glm/glm.hpp>

namespace engine::render {

inline constexpr float kCanvasWidth = 1280.0f;
inline constexpr float kCanvasHeight = 720.0f;

struct CanvasMapping {
  float scale = 1.0f;    // viewport pixels per canvas pixel
  float offsetX = 0.0f;  // viewport x of canvas x = 0

  static CanvasMapping forViewport(glm::vec2 viewport) {
    CanvasMapping m;
    m.scale = viewport.y > 0.0f ? viewport.y / kCanvasHeight : 1.0f;
    m.offsetX = (viewport.x - kCanvasWidth * m.scale) * 0.5f;
    return m;
  }
  // Both take and give bottom-left-origin coordinates.
  glm::vec2 toPixels(glm::vec2 canvas) const {
    return {offsetX + canvas.x * scale, canvas.y * scale};
  }
  glm::vec2 toCanvas(glm::vec2 pixels) const {
    return {(pixels.x - offsetX) / scale, pixels.y / scale};
  }
};

}  // namespace engine::render
