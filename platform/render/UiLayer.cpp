// A page's UI kept drawn: while the UI stays the same from frame to frame, it is laid over the 3D
// view from a texture, in one blend that also holds the page's veil, instead of the veil, every
// panel's rim and every glyph being drawn again. Any change draws it as it is, and once it has
// held still for a few frames it is drawn into the layer again.
#include <algorithm>
#include <variant>

#include "platform/render/RendererState.h"

namespace platform {

using namespace engine::render;
using namespace rendering;

namespace {

// Frames a changed UI must hold still before it is kept: drawing it into the layer costs a
// little more than drawing it into the window, which a count-up or a fade would pay each frame.
constexpr int kSteadyFrames = 2;

}  // namespace

bool Renderer::State::bindUiLayer(glm::ivec2 size) {
  UiLayer& l = uiLayer;
  if (l.fbo && l.size == size) {
    glBindFramebuffer(GL_FRAMEBUFFER, l.fbo.get());
    return true;
  }
  l.fbo = {};
  l.texture = {};
  l.size = size;
  if (size.x > maxTextureSize || size.y > maxTextureSize) return false;
  l.texture = gl::makeTexture();
  glBindTexture(GL_TEXTURE_2D, l.texture.get());
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size.x, size.y);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  l.fbo = gl::makeFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, l.fbo.get());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, l.texture.get(), 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    l.fbo = {};
    l.texture = {};
    return false;
  }
  return true;
}

std::size_t Renderer::State::layUiLayer(const FrameData& frame, glm::ivec2 size, std::size_t veil) {
  UiLayer& l = uiLayer;
  const auto views = std::find_if(frame.ui.begin(), frame.ui.end(), [](const UiDraw& d) {
    return std::holds_alternative<UiView>(d);
  });
  const std::size_t kept = std::size_t(views - frame.ui.begin());
  // A veil alone, or one that comes after a figure, costs no more drawn as it is.
  if (veil + 1 >= kept) {
    l.ui.clear();
    l.drawn = false;
    return 0;
  }
  if (l.uiSize != size || !std::equal(l.ui.begin(), l.ui.end(), frame.ui.begin(), views)) {
    l.ui.assign(frame.ui.begin(), views);
    l.uiSize = size;
    l.steadyFrames = 0;
    l.drawn = false;
    return 0;
  }
  if (!l.drawn) {
    if (++l.steadyFrames < kSteadyFrames) return 0;
    // Refused (too big, or the driver will not): the page is drawn each frame as before.
    if (!bindUiLayer(size)) {
      l.steadyFrames = 0;
      return 0;
    }
    glViewport(0, 0, size.x, size.y);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The UI's own blending over nothing leaves premultiplied colour and coverage in alpha.
    drawUiItems(frame, size, 0, kept);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    l.drawn = true;
    ++stats.uiLayerDraws;
  }
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(viewCopy.program.get());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, l.texture.get());
  glUniform1i(viewCopy.uScene, 0);
  glBindVertexArray(screenVao.get());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  ++stats.drawCalls;
  stats.uiFromLayer = true;
  return kept;
}

}  // namespace platform
