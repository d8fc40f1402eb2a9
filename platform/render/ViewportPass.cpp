// A UI view's small scene in its rectangle, in the UI's order. With anti-aliasing on, each view's
// scene is drawn first, before the level, into a target of its own (multisampled, or read by the
// edge filter), and the UI pass blends it over the page, so a figure's edges are as smooth as the
// level's. Drawing them first keeps the window's work in one run: a software rasteriser would
// otherwise stop and finish the page so far at every figure. With anti-aliasing off, or where no
// target can be had, the scene is drawn straight into the window, scissored to the rectangle.
#include <algorithm>
#include <cmath>

#include "engine/render/CanvasMapping.h"
#include "platform/render/RendererState.h"

namespace platform {

using namespace engine::render;
using namespace rendering;

namespace {

gl::Name renderbuffer(GLenum format, int samples, glm::ivec2 size) {
  gl::Name rb = gl::makeRenderbuffer();
  glBindRenderbuffer(GL_RENDERBUFFER, rb.get());
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.x, size.y);
  return rb;
}

gl::Name colourTexture(glm::ivec2 size) {
  gl::Name texture = gl::makeTexture();
  glBindTexture(GL_TEXTURE_2D, texture.get());
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size.x, size.y);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

// Where a view lands in window pixels: its whole rectangle, and the part of it on the screen.
struct ViewPlace {
  int left = 0, bottom = 0, width = 0, height = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool visible() const { return x1 > x0 && y1 > y0 && width > 0 && height > 0; }
};

ViewPlace placeOf(const UiView& view, glm::ivec2 size) {
  const CanvasMapping canvas = CanvasMapping::forViewport(glm::vec2(size));
  const glm::vec2 lo = canvas.toPixels({view.rect.x, view.rect.y});
  const glm::vec2 hi =
      canvas.toPixels({view.rect.x + view.rect.width, view.rect.y + view.rect.height});
  // Whole pixels, kept on the screen; the lens keeps the rectangle's own shape.
  ViewPlace p;
  p.left = int(std::lround(lo.x));
  p.bottom = int(std::lround(lo.y));
  p.width = int(std::lround(hi.x - lo.x));
  p.height = int(std::lround(hi.y - lo.y));
  p.x0 = std::clamp(p.left, 0, size.x);
  p.y0 = std::clamp(p.bottom, 0, size.y);
  p.x1 = std::clamp(int(std::lround(hi.x)), 0, size.x);
  p.y1 = std::clamp(int(std::lround(hi.y)), 0, size.y);
  return p;
}

// See-through views clear to nothing, so the page stays as it is around the figure.
glm::vec4 clearColourOf(const FrameData& scene) {
  const glm::vec4& fill = scene.camera.clearColor;
  return fill.a > 0.0f ? glm::vec4(glm::vec3(fill), 1.0f) : glm::vec4(0.0f);
}

const FrameData* sceneOf(const FrameData& frame, const UiView& view) {
  const Rect& r = view.rect;
  if (!(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
        std::isfinite(r.height)))
    return nullptr;
  if (view.view < 0 || std::size_t(view.view) >= frame.views.size()) return nullptr;
  return &frame.views[std::size_t(view.view)];
}

}  // namespace

bool Renderer::State::bindViewTarget(std::size_t slot, glm::ivec2 needed) {
  // A multisampled window smooths the view on its own.
  if (quality.antiAliasing == AntiAliasing::Off || overdrawMode() || window->samples() > 0) {
    viewTargets.clear();
    return false;
  }
  if (needed.x > maxTextureSize || needed.y > maxTextureSize) return false;
  if (viewTargets.size() <= slot) viewTargets.resize(slot + 1);
  ViewTarget& t = viewTargets[slot];
  if (t.refused && t.quality == quality) return false;
  // It only grows, so a page whose figure changes size does not remake it every frame.
  if (!t.fbo || !(t.quality == quality) || t.size.x < needed.x || t.size.y < needed.y) {
    const glm::ivec2 size = t.fbo && t.quality == quality ? glm::max(t.size, needed) : needed;
    t = {};
    t.size = size;
    t.quality = quality;
    const bool msaa = quality.antiAliasing == AntiAliasing::Msaa;
    const int samples = msaa ? quality.msaaSamples : 0;
    t.texture = colourTexture(size);
    t.fbo = gl::makeFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.get());
    if (msaa) {
      t.colour = renderbuffer(GL_RGBA8, samples, size);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                t.colour.get());
    } else {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture.get(),
                             0);
    }
    t.depth = renderbuffer(GL_DEPTH_COMPONENT24, samples, size);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth.get());
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && msaa) {
      t.resolveFbo = gl::makeFramebuffer();
      glBindFramebuffer(GL_FRAMEBUFFER, t.resolveFbo.get());
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture.get(),
                             0);
      complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      // Remembered for this quality, so the driver is not asked again every frame.
      t = {};
      t.quality = quality;
      t.refused = true;
      return false;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.get());
  t.lastUsed = frame;
  return true;
}

void Renderer::State::prepareViews(const FrameData& frame, glm::ivec2 size) {
  viewsReady.clear();
  if (!library) return;
  for (const UiDraw& item : frame.ui) {
    const auto* view = std::get_if<UiView>(&item);
    if (!view) continue;
    const std::size_t slot = viewsReady.size();
    viewsReady.push_back(false);
    const FrameData* scene = sceneOf(frame, *view);
    const ViewPlace p = placeOf(*view, size);
    if (!scene || !p.visible() || !bindViewTarget(slot, {p.width, p.height})) continue;
    ViewTarget& t = viewTargets[slot];
    // The whole target is cleared, so what lies past the rectangle in it reads as nothing.
    const glm::vec4 clearTo = clearColourOf(*scene);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    glViewport(0, 0, t.size.x, t.size.y);
    glClearColor(clearTo.r, clearTo.g, clearTo.b, clearTo.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, p.width, p.height);
    drawScene(*scene, *library, {p.width, p.height});
    const GLenum depth = GL_DEPTH_ATTACHMENT;
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
    if (t.resolveFbo) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo.get());
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.resolveFbo.get());
      glBlitFramebuffer(0, 0, p.width, p.height, 0, 0, p.width, p.height, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    }
    viewsReady.back() = true;
  }
  for (ViewTarget& t : viewTargets) {
    if (t.fbo && this->frame - t.lastUsed > kKeepUnusedTarget) t = {};
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size.x, size.y);
}

void Renderer::State::drawView(const FrameData& frame, const UiView& view, std::size_t slot,
                               glm::ivec2 size) {
  const FrameData* scene = sceneOf(frame, view);
  const ViewPlace p = placeOf(view, size);
  if (!scene || !library || !p.visible()) return;

  if (slot >= viewsReady.size() || !viewsReady[slot]) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0);
    glViewport(p.left, p.bottom, p.width, p.height);
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    GLbitfield clear = GL_DEPTH_BUFFER_BIT;
    const glm::vec4 clearTo = clearColourOf(*scene);
    if (clearTo.a > 0.0f) {
      glClearColor(clearTo.r, clearTo.g, clearTo.b, 1.0f);
      clear |= GL_COLOR_BUFFER_BIT;
    }
    glClear(clear);
    drawScene(*scene, *library, {p.width, p.height});
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, size.x, size.y);
    return;
  }

  // Target pixel (i, j) lands on window pixel (left + i, bottom + j), premultiplied over it.
  const ViewTarget& t = viewTargets[slot];
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0);
  glViewport(p.left, p.bottom, t.size.x, t.size.y);
  const EdgeProgram& program = t.resolveFbo ? viewCopy : viewEdge;
  glUseProgram(program.program.get());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t.texture.get());
  glUniform1i(program.uScene, 0);
  glUniform2f(program.uTexel, 1.0f / float(t.size.x), 1.0f / float(t.size.y));
  glUniform2i(program.uOrigin, p.left, p.bottom);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(screenVao.get());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  ++stats.drawCalls;
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, size.x, size.y);
}

}  // namespace platform
