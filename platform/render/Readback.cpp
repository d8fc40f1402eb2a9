// Reading the drawn frame back: resolved first when the window is multisampled, flipped to
// rows top to bottom, and written to a PNG for screenshots and tests.
#include <cstring>

#include "engine/log/Log.h"
#include "platform/render/Png.h"
#include "platform/render/RendererState.h"

namespace platform {

engine::Picture Renderer::readPixels() const {
  State& s = *s_;
  s.window->makeCurrent();
  glm::ivec2 size = s.window->drawableSize();
  engine::Picture image;
  if (size.x <= 0 || size.y <= 0) return image;
  image.width = size.x;
  image.height = size.y;
  std::vector<std::uint8_t> rows(std::size_t(size.x) * size.y * 4);

  // A multisampled window cannot be read directly: resolve it into a plain buffer first.
  gl::Name fbo, colour;
  GLint sampleBuffers = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  if (sampleBuffers > 0) {
    // The resolve target must match the window's format exactly, alpha channel included.
    GLint alphaBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_BACK,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    fbo = gl::makeFramebuffer();
    colour = gl::makeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, colour.get());
    glRenderbufferStorage(GL_RENDERBUFFER, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, size.x, size.y);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo.get());
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              colour.get());
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo.get());
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (std::string e = gl::takeError(); !e.empty()) {
    engine::log::warning("screenshot failed: " + e);
    return {};
  }

  // GL's rows start at the bottom; images start at the top.
  image.rgba.resize(rows.size());
  const std::size_t stride = std::size_t(size.x) * 4;
  for (int y = 0; y < size.y; ++y) {
    std::memcpy(&image.rgba[std::size_t(y) * stride], &rows[std::size_t(size.y - 1 - y) * stride],
                stride);
  }
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

bool Renderer::savePng(const std::string& path, std::string* error) const {
  return writePng(readPixels(), path, error);
}

}  // namespace platform
