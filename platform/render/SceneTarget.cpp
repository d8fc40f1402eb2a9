// The 3D view's own framebuffer: drawn at the render scale, multisampled or into a texture for
// the edge filter, then resolved, filtered or scaled into the window before the UI goes on top.
#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "platform/render/RendererState.h"

namespace platform {

using namespace rendering;

namespace {

// Each axis is rounded on its own and kept at 1 pixel or more: 1281 x 721 at 0.5 gives 641 x 361,
// since lround takes halves away from zero. A scale just under 1 can round back to the window's
// own size, which the caller then treats as unscaled.
glm::ivec2 scaled(glm::ivec2 size, float scale) {
  if (scale >= 1.0f) return size;
  return {std::max(1, int(std::lround(float(size.x) * scale))),
          std::max(1, int(std::lround(float(size.y) * scale)))};
}

// Zero samples gives plain storage. The new renderbuffer is left bound on return.
gl::Name renderbuffer(GLenum format, int samples, glm::ivec2 size) {
  gl::Name rb = gl::makeRenderbuffer();
  glBindRenderbuffer(GL_RENDERBUFFER, rb.get());
  if (samples > 0)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.x, size.y);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, format, size.x, size.y);
  return rb;
}

}  // namespace

namespace rendering {

std::size_t targetBytes(glm::ivec2 size, int samples, bool resolved) {
  const std::size_t pixels = std::size_t(std::max(size.x, 0)) * std::size_t(std::max(size.y, 0));
  // Four bytes of colour and four of depth (24 bits kept in 32) per sample.
  return pixels * 8 * std::size_t(std::max(samples, 1)) + (resolved ? pixels * 4 : 0);
}

}  // namespace rendering

glm::ivec2 Renderer::State::bindSceneTarget(glm::ivec2 windowSize, bool plain) {
  const glm::ivec2 size = scaled(windowSize, quality.renderScale);
  const bool off = quality.antiAliasing == AntiAliasing::Off;
  const bool direct = size == windowSize && (off || plain);
  sceneTargetBound = false;
  if (direct || overdrawMode()) {
    // Its memory back once the quality went to plain, or once frames drawn plainly (under a
    // page's veil) have gone on for a while.
    if (off || overdrawMode() || frame - sceneTarget.lastUsed > kKeepUnusedTarget) sceneTarget = {};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowSize.x, windowSize.y);
    return windowSize;
  }
  SceneTarget& t = sceneTarget;
  const bool exact = size == windowSize;
  if (t.size != size || t.exact != exact || !(t.quality == quality) || !t.fbo) {
    t = {};
    t.size = size;
    t.exact = exact;
    t.quality = quality;
    // A multisampled blit into the window needs the window's own colour format.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint alphaBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_BACK,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    const GLenum colourFormat = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
    const int samples = quality.antiAliasing == AntiAliasing::Msaa ? quality.msaaSamples : 0;
    t.fbo = gl::makeFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.get());
    if (quality.antiAliasing == AntiAliasing::EdgeFilter) {
      t.texture = gl::makeTexture();
      glBindTexture(GL_TEXTURE_2D, t.texture.get());
      glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size.x, size.y);
      // The edge filter reads it texel for texel at the window's size, scales it up otherwise.
      const GLint filter = exact ? GL_NEAREST : GL_LINEAR;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture.get(),
                             0);
    } else {
      t.colour = renderbuffer(colourFormat, samples, size);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                t.colour.get());
    }
    t.depth = renderbuffer(GL_DEPTH_COMPONENT24, samples, size);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth.get());
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && samples > 0 && size != windowSize) {
      t.resolveFbo = gl::makeFramebuffer();
      glBindFramebuffer(GL_FRAMEBUFFER, t.resolveFbo.get());
      t.resolveColour = renderbuffer(colourFormat, 0, size);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                t.resolveColour.get());
      complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete) {
      // Drawing on without it beats a black screen: this quality is dropped for plain.
      engine::log::warning("renderer: cannot draw the 3D view at " + describeAntiAliasing(quality) +
                           ", scale " + std::to_string(quality.renderScale) +
                           " here; drawing it plainly");
      quality = {};
      sceneTarget = {};
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, windowSize.x, windowSize.y);
      return windowSize;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.get());
  glViewport(0, 0, size.x, size.y);
  sceneTargetBound = true;
  t.lastUsed = frame;
  return size;
}

void Renderer::State::finishSceneTarget(glm::ivec2 windowSize) {
  SceneTarget& t = sceneTarget;
  if (!t.fbo || !sceneTargetBound) return;
  const glm::ivec2 size = t.size;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  if (t.texture) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowSize.x, windowSize.y);
    const EdgeProgram& edge = edgeFilter;
    glUseProgram(edge.program.get());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.texture.get());
    glUniform1i(edge.uScene, 0);
    glUniform2f(edge.uTexel, 1.0f / float(size.x), 1.0f / float(size.y));
    glBindVertexArray(screenVao.get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++stats.drawCalls;
  } else {
    GLuint from = t.fbo.get();
    if (t.resolveFbo) {
      // A multisampled blit cannot scale: resolve at the 3D view's size first.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.resolveFbo.get());
      glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
      from = t.resolveFbo.get();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, windowSize.x, windowSize.y, GL_COLOR_BUFFER_BIT,
                      size == windowSize ? GL_NEAREST : GL_LINEAR);
  }
  // Nothing of the 3D view's buffers is needed again: a tiled GPU need not write them out.
  const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.get());
  glInvalidateFramebuffer(GL_FRAMEBUFFER, t.texture ? 1 : 2,
                          t.texture ? attachments + 1 : attachments);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, windowSize.x, windowSize.y);
}

std::size_t Renderer::State::targetBytesNow() const {
  auto samplesOf = [](const Quality& q) {
    return q.antiAliasing == AntiAliasing::Msaa ? q.msaaSamples : 0;
  };
  std::size_t bytes = 0;
  if (sceneTarget.fbo) {
    bytes +=
        targetBytes(sceneTarget.size, samplesOf(sceneTarget.quality), bool(sceneTarget.resolveFbo));
  }
  for (const ViewTarget& t : viewTargets) {
    if (t.fbo) bytes += targetBytes(t.size, samplesOf(t.quality), bool(t.resolveFbo));
  }
  if (uiLayer.fbo) bytes += std::size_t(uiLayer.size.x) * std::size_t(uiLayer.size.y) * 4;
  return bytes;
}

}  // namespace platform
