// A UI view's small scene, drawn in the UI's order into its rectangle: scissored to it, its
// depth cleared (and its colour, unless the clear colour is see-through), then the scene pass
// with the view's camera at the rectangle's shape.
#include <algorithm>
#include <cmath>

#include "engine/render/CanvasMapping.h"
#include "platform/render/RendererState.h"

namespace platform {

using namespace engine::render;

void Renderer::State::drawView(const FrameData& frame, const UiView& view, glm::ivec2 size) {
  if (view.view < 0 || std::size_t(view.view) >= frame.views.size() || !library) return;
  const FrameData& scene = frame.views[std::size_t(view.view)];
  const CanvasMapping canvas = CanvasMapping::forViewport(glm::vec2(size));
  const glm::vec2 lo = canvas.toPixels({view.rect.x, view.rect.y});
  const glm::vec2 hi =
      canvas.toPixels({view.rect.x + view.rect.width, view.rect.y + view.rect.height});
  // Whole pixels, kept on the screen; the lens keeps the rectangle's own shape.
  const int x0 = std::clamp(int(std::lround(lo.x)), 0, size.x);
  const int y0 = std::clamp(int(std::lround(lo.y)), 0, size.y);
  const int x1 = std::clamp(int(std::lround(hi.x)), 0, size.x);
  const int y1 = std::clamp(int(std::lround(hi.y)), 0, size.y);
  const int fullW = int(std::lround(hi.x - lo.x)), fullH = int(std::lround(hi.y - lo.y));
  if (x1 <= x0 || y1 <= y0 || fullW <= 0 || fullH <= 0) return;

  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, x1 - x0, y1 - y0);
  glViewport(int(std::lround(lo.x)), int(std::lround(lo.y)), fullW, fullH);
  glDepthMask(GL_TRUE);
  glClearDepthf(1.0f);
  GLbitfield clear = GL_DEPTH_BUFFER_BIT;
  const glm::vec4& fill = scene.camera.clearColor;
  if (fill.a > 0.0f) {
    glClearColor(fill.r, fill.g, fill.b, 1.0f);
    clear |= GL_COLOR_BUFFER_BIT;
  }
  glClear(clear);
  drawScene(scene, *library, {fullW, fullH});
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, size.x, size.y);
}

}  // namespace platform
