// A page's UI kept drawn: while the UI stays the same from frame to frame it is laid over the 3D
// view from a texture, instead of the veil, every panel's rim and every glyph being drawn again.
// The veil itself costs no pass: the 3D view is shaded through it, and the layer is laid on only
// where something besides the veil lies. Any change draws the UI as it is, and once it has held
// still for a few frames it is drawn into the layer again.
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
// The layer is laid on in tiles of this many pixels: fine enough to leave out most of the
// veil-only window, coarse enough to need only a few draws.
constexpr int kTile = 32;
// A veil letting less than this through is laid on with the layer over the whole window: its
// share of the 3D view, divided back out, would magnify the layer's rounding.
constexpr float kLeastThrough = 0.05f;

// The veil's colour times its alpha and what it lets through, as the UI pass draws it.
glm::vec4 veilOf(const FrameData& frame, std::size_t veil) {
  const auto& image = std::get<UiImage>(frame.ui[veil]);
  const float alpha = float(toByte(image.color.a)) / 255.0f;
  const glm::vec3 colour(float(toByte(image.color.r)) / 255.0f,
                         float(toByte(image.color.g)) / 255.0f,
                         float(toByte(image.color.b)) / 255.0f);
  return {colour * alpha, 1.0f - alpha};
}

// The tiles marked `kind` as rectangles: runs along each row, a run the same as one ending just
// below it joining that one.
void partsOf(const UiLayer& l, UiLayer::Tile kind, glm::ivec2 size,
             std::vector<glm::ivec4>& parts) {
  parts.clear();
  for (int ty = 0; ty < l.tileCount.y; ++ty) {
    const int y = ty * kTile, height = std::min(kTile, size.y - y);
    const std::uint8_t* row = &l.tiles[std::size_t(ty * l.tileCount.x)];
    for (int tx = 0; tx < l.tileCount.x;) {
      if (row[tx] != kind) {
        ++tx;
        continue;
      }
      const int from = tx;
      while (tx < l.tileCount.x && row[tx] == kind) ++tx;
      const int x = from * kTile, width = std::min(tx * kTile, size.x) - x;
      auto below = std::find_if(parts.begin(), parts.end(), [&](const glm::ivec4& r) {
        return r.x == x && r.z == width && r.y + r.w == y;
      });
      if (below != parts.end())
        below->w += height;
      else
        parts.push_back({x, y, width, height});
    }
  }
}

}  // namespace

void Renderer::State::markLayerTiles(glm::vec2 min, glm::vec2 max, bool opaque) {
  UiLayer& l = uiLayer;
  if (!(min.x < max.x && min.y < max.y) || max.x < 0.0f || max.y < 0.0f ||
      min.x > float(l.size.x) || min.y > float(l.size.y))
    return;
  auto tile = [&](float pixel, int count) { return std::clamp(int(pixel) / kTile, 0, count - 1); };
  // A pixel further for the smoothing at a quad's edge.
  const int x0 = tile(std::max(min.x - 1.0f, 0.0f), l.tileCount.x);
  const int y0 = tile(std::max(min.y - 1.0f, 0.0f), l.tileCount.y);
  const int x1 = tile(max.x + 1.0f, l.tileCount.x), y1 = tile(max.y + 1.0f, l.tileCount.y);
  for (int ty = y0; ty <= y1; ++ty) {
    for (int tx = x0; tx <= x1; ++tx) {
      std::uint8_t& t = l.tiles[std::size_t(ty * l.tileCount.x + tx)];
      // Opaque stays opaque: whatever is blended over it later leaves it covered.
      const bool whole = float(tx * kTile) >= min.x && float(ty * kTile) >= min.y &&
                         float(std::min((tx + 1) * kTile, l.size.x)) <= max.x &&
                         float(std::min((ty + 1) * kTile, l.size.y)) <= max.y;
      t = std::max(t, std::uint8_t(opaque && whole ? UiLayer::kOpaque : UiLayer::kSeen));
    }
  }
}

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

std::size_t Renderer::State::prepareUiLayer(const FrameData& frame, glm::ivec2 size,
                                            std::size_t veil) {
  UiLayer& l = uiLayer;
  if (veil >= frame.ui.size()) {
    if (l.fbo || !l.ui.empty()) l = {};  // its memory back while no page is up
    return 0;
  }
  const auto figure = std::find_if(frame.ui.begin(), frame.ui.end(), [](const UiDraw& d) {
    return std::holds_alternative<UiView>(d);
  });
  const std::size_t kept = std::size_t(figure - frame.ui.begin());
  // A veil alone, or one that comes after a figure, costs no more drawn as it is.
  if (veil + 1 >= kept) {
    l.ui.clear();
    l.drawn = false;
    return 0;
  }
  if (l.uiSize != size || !std::equal(l.ui.begin(), l.ui.end(), frame.ui.begin(), figure)) {
    l.ui.assign(frame.ui.begin(), figure);
    l.uiSize = size;
    l.steadyFrames = 0;
    l.drawn = false;
    return 0;
  }
  if (l.drawn) return kept;
  if (++l.steadyFrames < kSteadyFrames) return 0;
  // Refused (too big, or the driver will not): the page is drawn each frame as before.
  if (!bindUiLayer(size)) {
    l.steadyFrames = 0;
    return 0;
  }
  l.veil = veilOf(frame, veil);
  const bool folded = l.veil.a >= kLeastThrough;
  if (!folded) l.veil = kNoVeil;
  l.tileCount = {(size.x + kTile - 1) / kTile, (size.y + kTile - 1) / kTile};
  l.tiles.assign(std::size_t(l.tileCount.x * l.tileCount.y),
                 folded ? UiLayer::kVeilOnly : UiLayer::kSeen);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, size.x, size.y);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The UI's own blending over nothing leaves premultiplied colour and coverage in alpha.
  l.marking = true;
  drawUiItems(frame, size, 0, kept, folded ? veil : std::size_t(-1));
  l.marking = false;
  partsOf(l, UiLayer::kSeen, size, l.seenParts);
  partsOf(l, UiLayer::kOpaque, size, l.opaqueParts);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  l.drawn = true;
  ++stats.uiLayerDraws;
  return kept;
}

void Renderer::State::drawLayerParts(const std::vector<glm::ivec4>& parts) {
  const UiLayer& l = uiLayer;
  glUseProgram(uiLayerProgram.program.get());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, l.texture.get());
  glUniform1i(uiLayerProgram.uLayer, 0);
  glUniform4fv(uiLayerProgram.uVeil, 1, &l.veil.x);
  glBindVertexArray(screenVao.get());
  glEnable(GL_SCISSOR_TEST);
  for (const glm::ivec4& part : parts) {
    glScissor(part.x, part.y, part.z, part.w);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
  }
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

void Renderer::State::layOpaqueUiLayer(glm::ivec2 size) {
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // The layer's triangle lies at the nearest depth.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glDepthMask(GL_TRUE);
  drawLayerParts(uiLayer.opaqueParts);
  glDepthFunc(GL_LEQUAL);
}

void Renderer::State::layUiLayer(glm::ivec2 size, bool opaqueToo) {
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // Opaque pixels replace what is under them.
  glDisable(GL_BLEND);
  if (opaqueToo) drawLayerParts(uiLayer.opaqueParts);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  drawLayerParts(uiLayer.seenParts);
  glDisable(GL_BLEND);
  stats.uiFromLayer = true;
}

}  // namespace platform
