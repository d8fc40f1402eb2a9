// The UI pass: images and text in draw order over the 3D view, as quads batched by texture
// and drawn from one vertex buffer with a fixed quad index buffer.
#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/render/CanvasMapping.h"
#include "platform/render/RendererState.h"

namespace platform {

using namespace engine::render;
using namespace rendering;

namespace {

// 16-bit indices into one batch buffer; longer UI lists are drawn in several flushes.
constexpr int kMaxUiQuads = 16383;
// Below this half size (pixels) a panel's flat inside is not worth its own quad.
constexpr float kMinPanelInside = 16.0f;

}  // namespace

// Records the vertex layout and the index buffer in uiVao once, so that flushUi has only to bind
// it and upload fresh vertices. Attributes 0 to 6 follow the fields of UiVertex by offset; a field
// moved there is followed, but one that changes type or count must be changed here too.
void Renderer::State::makeUiBuffers() {
  uiVao = gl::makeVertexArray();
  uiVbo = gl::makeBuffer();
  uiIbo = gl::makeBuffer();
  glBindVertexArray(uiVao.get());
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo.get());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  // Colours are stored as bytes and normalised on the way in, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, br)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, localX)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, radius)));
  glEnableVertexAttribArray(6);
  glVertexAttribPointer(6, 1, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, kind)));
  std::vector<std::uint16_t> quadIndices;
  quadIndices.reserve(std::size_t(kMaxUiQuads) * 6);
  // Quad 2 gets the indices 8, 9, 10, 8, 10, 11. The last quad, 16382, ends at vertex 65531, which
  // still fits in 16 bits.
  for (int q = 0; q < kMaxUiQuads; ++q) {
    auto b = std::uint16_t(q * 4);
    quadIndices.insert(quadIndices.end(), {b, std::uint16_t(b + 1), std::uint16_t(b + 2), b,
                                           std::uint16_t(b + 2), std::uint16_t(b + 3)});
  }
  // The element buffer binding belongs to the bound vertex array, so this must come before uiVao
  // is unbound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo.get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(quadIndices.size() * 2), quadIndices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
}

// Appends the four corners of the quad that startBatch has just counted, so startBatch must come
// first, once for each call. v carries what the corners share; position, uv and local offset are
// filled in here, and bottomTop, if given, replaces the colour with one for the lower and one for
// the upper pair.
void Renderer::State::pushQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                               UiVertex v, glm::vec2 centre, glm::ivec2 size,
                               const glm::vec4* bottomTop) {
  (void)size;
  // Counter-clockwise from the bottom-left; uv v=0 is the top of the image.
  const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  const glm::vec2 uvs[4] = {{uvMin.x, uvMax.y}, uvMax, {uvMax.x, uvMin.y}, uvMin};
  if (uiLayer.marking) markLayerTiles(min, max, !uiBatches.back().blended);
  for (int i = 0; i < 4; ++i) {
    v.x = corners[i].x, v.y = corners[i].y, v.u = uvs[i].x, v.v = uvs[i].y;
    // Measured from the centre passed in, not the quad's own: the pieces of a panel's rim all pass
    // the panel's centre and so describe one and the same shape.
    v.localX = corners[i].x - centre.x, v.localY = corners[i].y - centre.y;
    if (bottomTop) {
      const glm::vec4& c = bottomTop[i < 2 ? 0 : 1];
      v.r = toByte(c.r), v.g = toByte(c.g), v.b = toByte(c.b), v.a = toByte(c.a);
    }
    uiVertices.push_back(v);
  }
}

// Counts one more quad into the last batch, or opens a new batch when the texture or a flag
// differs. Only the last batch is ever joined, which keeps the draw order: quads with textures A,
// B, A make three batches.
void Renderer::State::startBatch(GLuint texture, bool coverage, bool shaped, bool blended,
                                 glm::ivec2 size) {
  // Flushing empties both lists, so the quad number is taken after it and starts again from 0.
  if (int(uiVertices.size() / 4) >= kMaxUiQuads) flushUi(size);
  const int quad = int(uiVertices.size() / 4);
  if (uiBatches.empty() || uiBatches.back().texture != texture ||
      uiBatches.back().coverage != coverage || uiBatches.back().shaped != shaped ||
      uiBatches.back().blended != blended) {
    uiBatches.push_back({texture, coverage, shaped, blended, quad, 0});
  }
  ++uiBatches.back().quads;
  ++stats.uiQuads;
}

// Queues one rectangle. A plain one becomes a single quad; a shaped one becomes either one quad
// run wholly through the shape program, or a flat inside with four rim pieces around it.
void Renderer::State::addQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                              glm::vec4 color, GLuint texture, bool coverage, bool opaque,
                              glm::ivec2 size, const UiShape& shape) {
  const bool shaped = shape.kind != UiShapeKind::Plain;
  // An opaque plain rectangle replaces what is under it: no need to read the pixels back.
  const bool blended = shaped || coverage || !opaque || !(color.a >= 1.0f);
  UiVertex v{};
  v.r = toByte(color.r), v.g = toByte(color.g), v.b = toByte(color.b), v.a = toByte(color.a);
  v.kind = float(shape.kind);
  const glm::vec2 centre = (min + max) * 0.5f, half = (max - min) * 0.5f;
  if (!shaped) {
    startBatch(texture, coverage, false, blended, size);
    pushQuad(min, max, uvMin, uvMax, v, centre, size);
    return;
  }
  v.br = toByte(shape.borderColor.r), v.bg = toByte(shape.borderColor.g);
  v.bb = toByte(shape.borderColor.b), v.ba = toByte(shape.borderColor.a);
  v.halfX = half.x, v.halfY = half.y;
  v.radius = shape.radius, v.border = shape.border, v.shadow = shape.shadow;
  v.gradient = shape.gradient;
  // The quad grows to hold the shadow, which falls below the shape and spreads around it.
  const glm::vec2 outerMin = min - glm::vec2(shape.shadow * 1.2f, shape.shadow * 1.6f);
  // With y upwards, a shadow of 10 pixels adds 12 at each side, 16 below and 6 above.
  const glm::vec2 outerMax = max + glm::vec2(shape.shadow * 1.2f, shape.shadow * 0.6f);

  // A big panel's inside is one flat colour (with its gradient): that part is a plain quad,
  // and only the rim around it pays for the shape's distances. Inset past the corner radius
  // and the border, every pixel there is fully inside, off the border and over its own shadow.
  const float radius = std::min(shape.radius, std::min(half.x, half.y));
  // For a 200 by 100 panel with radius 12 and border 2 this gives 13, leaving an inside with half
  // size 87 by 37, drawn as 174 by 74 pixels.
  const float inset = std::max(radius, shape.border + 1.0f) + 1.0f;
  const glm::vec2 innerHalf = half - inset;
  const float lift = shape.gradient * 0.35f;
  auto shade = [&](float along) {
    return glm::vec4(glm::vec3(color) * (1.0f + lift * along), color.a);
  };
  // The inside stops short of the panel's edges, so its end colours are those partway along the
  // gradient. In the 200 by 100 panel this is 37 / 50 = 0.74, and a full gradient gives 0.741 and
  // 1.259 times the colour. The test keeps a very thin shape from dividing by zero.
  const float innerAlong = half.y > 1.0f ? innerHalf.y / half.y : 0.0f;
  const glm::vec4 bottomTop[2] = {shade(-innerAlong), shade(innerAlong)};
  // Each piece is given the whole uv range, which would repeat a picture in every piece, so only
  // the white texture qualifies. A translucent panel with a shadow is left whole because the plain
  // inside draws no shadow to show through it.
  const bool flatInside =
      shape.kind == UiShapeKind::RoundedBox && texture == whiteTexture.get() && !coverage &&
      innerHalf.x >= kMinPanelInside && innerHalf.y >= kMinPanelInside &&
      (shape.shadow <= 0.0f || color.a >= 1.0f) &&
      // The shape's program clamps the lightened colour per pixel; vertex colours would clamp
      // it at the corners only.
      bottomTop[1].r <= 1.0f && bottomTop[1].g <= 1.0f && bottomTop[1].b <= 1.0f;
  if (!flatInside) {
    startBatch(texture, coverage, true, true, size);
    pushQuad(outerMin, outerMax, uvMin, uvMax, v, centre, size);
    return;
  }
  const glm::vec2 innerMin = centre - innerHalf, innerMax = centre + innerHalf;
  startBatch(texture, false, false, !(color.a >= 1.0f), size);
  pushQuad(innerMin, innerMax, uvMin, uvMax, v, centre, size, bottomTop);
  // The rim: bands below and above the inside, the full width, and strips at its sides.
  const glm::vec2 rim[4][2] = {{outerMin, {outerMax.x, innerMin.y}},
                               {{outerMin.x, innerMax.y}, outerMax},
                               {{outerMin.x, innerMin.y}, {innerMin.x, innerMax.y}},
                               {{innerMax.x, innerMin.y}, {outerMax.x, innerMax.y}}};
  // The four pieces and the inside meet without overlapping; an overlap would blend translucent
  // pixels twice.
  for (const auto& part : rim) {
    startBatch(texture, false, true, true, size);
    pushQuad(part[0], part[1], uvMin, uvMax, v, centre, size);
  }
}

// Uploads the queued vertices, draws the batches in order and empties both lists. It relies on the
// viewport uniforms, blend function and texture unit set by beginUi.
void Renderer::State::flushUi(glm::ivec2 size) {
  (void)size;
  if (uiBatches.empty()) return;
  glBindVertexArray(uiVao.get());
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo.get());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVertices.size() * sizeof(UiVertex)), uiVertices.data(),
               GL_STREAM_DRAW);
  const UiProgram* current = nullptr;
  // Mirrors the GL blend switch, turned on just below, so that it is touched only where batches
  // differ.
  bool blending = true;
  glEnable(GL_BLEND);
  for (const UiBatch& b : uiBatches) {
    const bool colourOnly = !b.shaped && !b.coverage && b.texture == whiteTexture.get();
    const UiProgram* program = b.shaped ? &uiShape : colourOnly ? &uiColor : &uiPlain;
    if (program != current) {
      glUseProgram(program->program.get());
      current = program;
    }
    if (b.blended != blending) {
      b.blended ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
      blending = b.blended;
    }
    glBindTexture(GL_TEXTURE_2D, b.texture);
    // Text and images share this program, so the switch is set for each batch even when the
    // program stays bound.
    if (program == &uiPlain) glUniform1i(uiPlain.uCoverage, b.coverage ? 1 : 0);
    // The offset is in bytes, six indices of two bytes a quad: a batch starting at quad 10 begins
    // at byte 120, whose indices point at vertex 40 onwards.
    glDrawElements(GL_TRIANGLES, b.quads * 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(std::size_t(b.firstQuad) * 6 * 2));
    ++stats.drawCalls;
  }
  uiVertices.clear();
  uiBatches.clear();
}

void Renderer::State::beginUi(glm::ivec2 size) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha adds up as coverage: 0.5 over 0.5 gives 0.75, where weighting the source by its own
  // alpha would give 0.5. layUiLayer needs this when it blends the kept layer over the view.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (UiProgram* p : {&uiPlain, &uiColor, &uiShape}) {
    glUseProgram(p->program.get());
    glUniform2f(p->uViewport, float(size.x), float(size.y));
    glUniform1i(p->uTexture, 0);
  }
  glActiveTexture(GL_TEXTURE0);
}

// Draws the items from `from` up to but not including `to`. The item at `skip` is still drawn; it
// only leaves no tile marks, and only matters while the layer is being marked.
void Renderer::State::drawUiItems(const FrameData& frame, glm::ivec2 size, std::size_t from,
                                  std::size_t to, std::size_t skip) {
  to = std::min(to, frame.ui.size());
  if (from >= to) return;
  beginUi(size);

  const CanvasMapping canvas = CanvasMapping::forViewport(glm::vec2(size));
  auto valid = [](const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height) && r.width >= 0.0f && r.height >= 0.0f;
  };
  uiVertices.clear();
  uiBatches.clear();
  // Views are counted as prepareViews counts them.
  const auto first = frame.ui.begin() + std::ptrdiff_t(from);
  const auto last = frame.ui.begin() + std::ptrdiff_t(to);
  std::size_t viewSlot = std::size_t(std::count_if(
      frame.ui.begin(), first, [](const UiDraw& d) { return std::holds_alternative<UiView>(d); }));
  const bool marking = uiLayer.marking;
  for (auto it = first; it != last; ++it) {
    const UiDraw& item = *it;
    // Tiles are marked as quads are queued, not when they are flushed, so switching this per item
    // is exact.
    if (marking) uiLayer.marking = std::size_t(it - frame.ui.begin()) != skip;
    if (const auto* image = std::get_if<UiImage>(&item)) {
      // Written as a negated comparison so that a NaN alpha is skipped too.
      if (!valid(image->rect) || !(image->color.a > 0.0f)) continue;
      float fill = std::isfinite(image->fill) ? std::clamp(image->fill, 0.0f, 1.0f) : 0.0f;
      if (fill <= 0.0f || image->rect.width <= 0.0f || image->rect.height <= 0.0f) continue;
      const gl::Texture* texture = textures->get(image->sprite);
      glm::vec2 min = canvas.toPixels({image->rect.x, image->rect.y});
      glm::vec2 max = canvas.toPixels(
          {image->rect.x + image->rect.width * fill, image->rect.y + image->rect.height});
      UiShape shape = image->shape;
      auto finite = [](float x) { return std::isfinite(x) ? std::max(x, 0.0f) : 0.0f; };
      shape.radius = finite(shape.radius) * canvas.scale;
      shape.border = finite(shape.border) * canvas.scale;
      shape.shadow = finite(shape.shadow) * canvas.scale;
      shape.gradient = std::clamp(finite(shape.gradient), 0.0f, 1.0f);
      // The uv range is cut by the same fill as the width, so a bar at 0.25 shows the left quarter
      // of its picture, not all of it squeezed.
      addQuad(min, max, {0, 0}, {fill, 1}, image->color, texture ? texture->id : whiteTexture.get(),
              false, !texture || !texture->translucent, size, shape);
    } else if (const auto* label = std::get_if<UiText>(&item)) {
      if (label->text.empty() || !valid(label->rect) || !(label->color.a > 0.0f)) continue;
      float pixels = label->fontSize * canvas.scale;
      if (!std::isfinite(pixels) || pixels < 1.0f) continue;
      const text::Font* font = fontFor(*label);
      if (!font) continue;
      const AtlasEntry* atlas = atlasFor(*font, int(std::lround(pixels)));
      if (!atlas) continue;
      glm::vec2 min = canvas.toPixels({label->rect.x, label->rect.y});
      Rect pixelRect{min.x, min.y, label->rect.width * canvas.scale,
                     label->rect.height * canvas.scale};
      // A label too big for its box draws smaller, from the atlas of the size it ends at.
      const float fitted = text::fitText(textScratch, *font, *atlas->atlas, label->text, pixels,
                                         label->minFontSize * canvas.scale, pixelRect, label->wrap);
      if (fitted < pixels) {
        pixels = fitted;
        // The glyph quads carry uvs of the atlas they are laid out from, so the atlas is changed
        // before the layout. Text shrunk from 40 to 27 pixels moves from the size 41 atlas to the
        // size 28 one.
        atlas = atlasFor(*font, int(std::lround(pixels)));
        if (!atlas) continue;
      }
      text::TextLayout& layout = textLayout;
      text::layoutText(layout, textScratch, *font, *atlas->atlas, label->text, pixels, pixelRect,
                       label->align, label->valign, label->wrap);
      for (const auto& q : layout.quads) {
        addQuad(q.min, q.max, q.uvMin, q.uvMax, label->color, atlas->texture.get(), true, false,
                size);
      }
    } else if (const auto* view = std::get_if<UiView>(&item)) {
      // Taken before the rectangle is checked, so a view that is not drawn still uses up its slot
      // and later views keep theirs.
      const std::size_t slot = viewSlot++;
      if (!valid(view->rect)) continue;
      flushUi(size);  // what lies under the view is drawn before it
      drawView(frame, *view, slot, size);
      beginUi(size);
    }
  }
  flushUi(size);
  // The loop may have ended on the skipped item with marking off, so the caller's value is put
  // back.
  uiLayer.marking = marking;
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

}  // namespace platform
