// TrueType fonts through stb_truetype: glyph atlases baked per pixel size, and text layout
// (UTF-8, line breaks, word wrap, alignment) into glyph quads. No GL here.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/FrameData.h"

namespace platform::text {

class Font {
 public:
  // Null with the reason in `error` for a missing, oversized or unreadable font file.
  static std::unique_ptr<Font> load(const std::string& path, std::string* error);
  // The same from bytes in memory (`name` for messages); the table directory and the tables
  // the parser reads are checked first.
  static std::unique_ptr<Font> fromBytes(std::vector<unsigned char> bytes, const std::string& name,
                                         std::string* error);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Scale from font units to pixels for a font size of `emPixels` per em.
  float scaleForEm(float emPixels) const;
  // Vertical metrics in font units (descent is negative).
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int lineGap() const { return lineGap_; }
  // Extra advance between two codepoints, in font units.
  int kerning(char32_t left, char32_t right) const;
  // Whether the font draws `codepoint` itself rather than its missing-glyph mark.
  bool hasGlyph(char32_t codepoint) const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  Font() = default;
  static std::unique_ptr<Font> fromSpan(std::span<const unsigned char> bytes,
                                        const std::string& name, std::string* error);
  std::unique_ptr<Impl> impl_;
  int ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

// One glyph's place in the atlas and its offsets from the pen, in baked pixels (y down).
struct Glyph {
  float x0, y0, x1, y1;  // atlas rectangle
  float xoff, yoff, xoff2, yoff2;
  float advance;
};

// A run of code points an atlas holds.
struct GlyphRange {
  char32_t first;
  int count;
};

// What text atlases hold: Latin-1, Latin Extended-A, dashes, quotes, bullets, ellipsis, euro,
// trade mark and the replacement mark.
std::span<const GlyphRange> textGlyphs();
// What icon atlases hold: the code point of every named icon (engine/render/Icons.h).
std::vector<GlyphRange> iconGlyphs();

struct GlyphAtlas {
  int pixelSize = 0;  // per em
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;          // width*height, row 0 at the top
  std::vector<GlyphRange> ranges;              // what was baked, in this order
  std::vector<Glyph> glyphs;                   // the ranges' glyphs, back to back
  int replacement = -1;                        // U+FFFD's glyph; -1 when not baked
  float emScale = 0;                           // font units to baked pixels
  float ascent = 0, descent = 0, lineGap = 0;  // baked pixels

  // Index into glyphs; characters the atlas lacks map to the replacement glyph, or to -1
  // (drawn as nothing) when it has none.
  int indexOf(char32_t codepoint) const;

  // The text glyphs; fails only when no atlas up to 4096 pixels square holds them.
  static std::optional<GlyphAtlas> bake(const Font& font, int pixelSize, std::string* error);
  // The given glyphs (an icon font's), with the same limit.
  static std::optional<GlyphAtlas> bake(const Font& font, int pixelSize,
                                        std::span<const GlyphRange> glyphs, std::string* error);
};

// Invalid sequences decode to U+FFFD, so bad text shows as a mark rather than vanishing.
std::u32string decodeUtf8(std::string_view text);
void decodeUtf8(std::string_view text, std::u32string& out);  // into out, replacing it

struct GlyphQuad {
  glm::vec2 min, max;      // screen pixels, origin bottom-left
  glm::vec2 uvMin, uvMax;  // atlas coordinates, v=0 at the top
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  int lines = 0;
};

// Lays `text` out in `rect` (screen pixels) at `emPixels` per em, using an atlas baked at
// any size (quads are scaled from it).
TextLayout layoutText(const Font& font, const GlyphAtlas& atlas, std::string_view text,
                      float emPixels, const engine::render::Rect& rect,
                      engine::render::TextAlign align, engine::render::TextVAlign valign,
                      bool wrap);

// The largest size from `emPixels` down to `minEmPixels` at which `text`, wrapped as
// layoutText wraps it, fits `rect`: every line as wide as the rect at most and all lines as
// high. `emPixels` when it fits as it is or when `minEmPixels` is not below it; `minEmPixels`
// when nothing fits (the text then overflows its rect).
float fitText(const Font& font, const GlyphAtlas& atlas, std::string_view text, float emPixels,
              float minEmPixels, const engine::render::Rect& rect, bool wrap);

// What layoutText and fitText work in. A caller that keeps one, and the layout it fills, lays
// text out every frame without allocating once they have grown to the longest text.
struct TextLine {
  std::size_t from, to;
};
struct TextScratch {
  std::u32string text;
  std::vector<TextLine> lines;
};
void layoutText(TextLayout& out, TextScratch& scratch, const Font& font, const GlyphAtlas& atlas,
                std::string_view text, float emPixels, const engine::render::Rect& rect,
                engine::render::TextAlign align, engine::render::TextVAlign valign, bool wrap);
float fitText(TextScratch& scratch, const Font& font, const GlyphAtlas& atlas,
              std::string_view text, float emPixels, float minEmPixels,
              const engine::render::Rect& rect, bool wrap);

}  // namespace platform::text
