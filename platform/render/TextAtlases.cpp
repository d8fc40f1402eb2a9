// Fonts and their glyph atlases: the regular, bold and icon faces, and one atlas texture per
// face and baked size in use, the least recently used dropped when there are too many (never one
// the frame being drawn uses).
#include <algorithm>

#include "engine/log/Log.h"
#include "platform/render/RendererState.h"

namespace platform {

using namespace rendering;

namespace {

constexpr int kMaxAtlases = 16;
constexpr int kMinBakedText = 6;
constexpr int kMaxBakedText = 128;

// Text that grows in a pop animation passes through every size on the way; baking each one
// costs milliseconds. Small text gets its exact size (where softening shows most); larger text
// the next of these steps, about 8% apart, drawn from it scaled down a little.
constexpr int kBakedSteps[] = {26, 28, 30, 32, 35, 38, 41, 44,  48,  52,  56,
                               60, 65, 70, 76, 82, 88, 96, 104, 112, 120, 128};

int bakedSizeFor(int pixels) {
  if (pixels <= 24) return std::max(pixels, kMinBakedText);
  for (int step : kBakedSteps) {
    if (step >= pixels) return step;
  }
  return kMaxBakedText;
}

}  // namespace

void Renderer::State::loadFonts() {
  // Text is optional: a missing font costs the words, not the game.
  std::string fontError;
  regular = text::Font::load(options.fontPath, &fontError);
  if (!regular) engine::log::error("text: " + fontError);
  std::string boldError;
  bold = text::Font::load(options.boldFontPath, &boldError);
  if (!bold && regular)
    engine::log::warning("text: " + boldError + "; bold text uses the regular face");
  if (!regular && !bold) engine::log::error("text: no font could be loaded, so text is not drawn");
  std::string iconError;
  icons = text::Font::load(options.iconFontPath, &iconError);
  if (!icons) engine::log::warning("text: " + iconError + "; icons are not drawn");
}

const text::Font* Renderer::State::fontFor(const engine::render::UiText& label) const {
  // An icon never falls back to a text face: its code point is not a letter there.
  if (label.icon) return icons.get();
  if (label.bold && bold) return bold.get();
  return regular ? regular.get() : bold.get();
}

const AtlasEntry* Renderer::State::atlasFor(const text::Font& font, int pixels) {
  int size = bakedSizeFor(pixels);
  for (auto& a : atlases) {
    if (a.font == &font && a.size == size) {
      a.lastUsed = frame;
      return a.atlas ? &a : nullptr;
    }
  }
  // An atlas this frame has drawn with has quads waiting for its texture: only atlases the frame
  // has not asked for go, and a frame that uses more sizes keeps them all until the next.
  while (int(atlases.size()) >= kMaxAtlases) {
    auto oldest =
        std::min_element(atlases.begin(), atlases.end(),
                         [](const auto& a, const auto& b) { return a.lastUsed < b.lastUsed; });
    if (oldest->lastUsed >= frame) break;
    atlases.erase(oldest);
  }
  AtlasEntry entry;
  entry.font = &font;
  entry.size = size;
  entry.lastUsed = frame;
  std::string why;
  entry.atlas = &font == icons.get() ? text::GlyphAtlas::bake(font, size, text::iconGlyphs(), &why)
                                     : text::GlyphAtlas::bake(font, size, &why);
  if (!entry.atlas) {
    engine::log::warning("text: " + why);
  } else {
    entry.texture = gl::makeTexture();
    glBindTexture(GL_TEXTURE_2D, entry.texture.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, entry.atlas->width, entry.atlas->height, 0, GL_RED,
                 GL_UNSIGNED_BYTE, entry.atlas->coverage.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The GPU copy is the one used. Assigning an empty list would keep the capacity.
    std::vector<std::uint8_t>().swap(entry.atlas->coverage);
  }
  atlases.push_back(std::move(entry));
  return atlases.back().atlas ? &atlases.back() : nullptr;
}

}  // namespace platform
