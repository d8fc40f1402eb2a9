// Font loading, atlas baking and text layout with stb_truetype.
#include "platform/render/Font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engine/io/BoundedRead.h"
#include "engine/render/Icons.h"
#include "platform/render/FontCheck.h"

// The library holds the rectangle packer too; its header gives the boxes their fields.
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

namespace platform::text {

namespace {

constexpr std::size_t kMaxFontBytes = 64u << 20;
// 1 MiB of zeros, well beyond the 65,535 bytes that one 16-bit offset can add.
constexpr std::size_t kReadPastEnd = 1u << 20;

// A font's bytes with zeros after them, for the parser's reads past the end. Where pages can be
// had from the system the zeros are pages never written, which cost no memory (a megabyte per
// face otherwise), and the whole is read-only once filled.
class PaddedBytes {
 public:
  PaddedBytes(std::span<const unsigned char> bytes, std::size_t padding) {
#if defined(__linux__)
    mapped_ = bytes.size() + padding;
    void* at = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at != MAP_FAILED) {
      std::memcpy(at, bytes.data(), bytes.size());
      mprotect(at, mapped_, PROT_READ);
      data_ = static_cast<const unsigned char*>(at);
      return;
    }
    mapped_ = 0;
#endif
    copy_.assign(bytes.begin(), bytes.end());
    copy_.resize(bytes.size() + padding, 0);
    data_ = copy_.data();
  }
  ~PaddedBytes() {
#if defined(__linux__)
    if (mapped_ > 0) munmap(const_cast<unsigned char*>(data_), mapped_);
#endif
  }
  PaddedBytes(const PaddedBytes&) = delete;
  PaddedBytes& operator=(const PaddedBytes&) = delete;

  const unsigned char* data() const {
    return data_;
  }

 private:
  const unsigned char* data_ = nullptr;
#if defined(__linux__)
  std::size_t mapped_ = 0;  // the mapping's length; 0 when the bytes are in copy_
#endif
  std::vector<unsigned char> copy_;
};

}  // namespace

struct Font::Impl {
  explicit Impl(std::span<const unsigned char> bytes) : bytes(bytes, kReadPastEnd) {}
  PaddedBytes bytes;
  stbtt_fontinfo info{};
};

namespace {

// The characters a game's texts use here: ASCII, Latin-1, Latin Extended-A, dashes, quotes,
// bullets and ellipsis, euro, trade mark, and the replacement mark.
constexpr std::array<GlyphRange, 6> kTextRanges = {{
    {0x20, 95},
    {0xA0, 224},
    {0x2010, 23},
    {0x20AC, 1},
    {0x2122, 1},
    {0xFFFD, 1},
}};

}  // namespace

std::unique_ptr<Font> Font::load(const std::string& path, std::string* error) {
  std::string problem;
  const auto text = engine::io::readFile(path, kMaxFontBytes, problem);
  if (!text) {
    if (error) *error = "font " + path + ": " + problem;
    return nullptr;
  }
  return fromSpan({reinterpret_cast<const unsigned char*>(text->data()), text->size()}, path,
                  error);
}

std::unique_ptr<Font> Font::fromBytes(std::vector<unsigned char> bytes, const std::string& name,
                                      std::string* error) {
  return fromSpan(bytes, name, error);
}

std::unique_ptr<Font> Font::fromSpan(std::span<const unsigned char> bytes, const std::string& name,
                                     std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Font> {
    if (error) *error = "font " + name + ": " + why;
    return nullptr;
  };
  if (bytes.empty() || bytes.size() > kMaxFontBytes)
    return fail("has a size of " + std::to_string(bytes.size()) + " bytes, not a usable font");
  if (std::string why = checkFontTables(bytes); !why.empty()) return fail(why);
  // The parser reads at 16-bit offsets from where a table starts without looking at the
  // table's end: zeros past the last byte keep such reads inside the buffer.
  std::unique_ptr<Font> font(new Font());
  font->impl_ = std::make_unique<Impl>(bytes);
  const unsigned char* data = font->impl_->bytes.data();
  int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || !stbtt_InitFont(&font->impl_->info, data, offset)) {
    return fail("is not a TrueType font");
  }
  stbtt_GetFontVMetrics(&font->impl_->info, &font->ascent_, &font->descent_, &font->lineGap_);
  return font;
}

Font::~Font() = default;

float Font::scaleForEm(float emPixels) const {
  // Gives pixels per font unit. With an em of 2048 units, 32 pixels give 32 / 2048 = 0.015625.
  return stbtt_ScaleForMappingEmToPixels(&impl_->info, emPixels);
}

int Font::kerning(char32_t left, char32_t right) const {
  // The result is in font units and often negative; Measure scales it to pixels.
  return stbtt_GetCodepointKernAdvance(&impl_->info, int(left), int(right));
}

bool Font::hasGlyph(char32_t codepoint) const {
  return stbtt_FindGlyphIndex(&impl_->info, int(codepoint)) != 0;
}

std::span<const GlyphRange> textGlyphs() {
  return kTextRanges;
}

std::vector<GlyphRange> iconGlyphs() {
  std::vector<char32_t> points;
  for (const auto& icon : engine::render::kIconGlyphs) points.push_back(icon.codepoint);
  std::sort(points.begin(), points.end());
  // The merge below compares a code point with the last range alone, so the list must be sorted
  // and free of repeats. A repeat would start a second range for the same glyph.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  std::vector<GlyphRange> ranges;
  for (char32_t cp : points) {
    // Extends the last range when the code point follows it directly: 0xE000, 0xE001 and 0xE005
    // become {0xE000, 2} and {0xE005, 1}.
    if (!ranges.empty() && ranges.back().first + char32_t(ranges.back().count) == cp)
      ++ranges.back().count;
    else
      ranges.push_back({cp, 1});
  }
  return ranges;
}

int GlyphAtlas::indexOf(char32_t codepoint) const {
  int base = 0;
  for (const auto& r : ranges) {
    if (codepoint >= r.first && codepoint < r.first + char32_t(r.count)) {
      // Glyphs are stored range after range, so base counts those in the ranges passed over. With
      // the text ranges, 0xA1 gives 95 + 1 = 96.
      return base + int(codepoint - r.first);
    }
    base += r.count;
  }
  // This is -1 when the atlas has no replacement glyph, so callers must test before indexing.
  return replacement;
}

std::optional<GlyphAtlas> GlyphAtlas::bake(const Font& font, int pixelSize, std::string* error) {
  return bake(font, pixelSize, textGlyphs(), error);
}

std::optional<GlyphAtlas> GlyphAtlas::bake(const Font& font, int pixelSize,
                                           std::span<const GlyphRange> glyphs, std::string* error) {
  GlyphAtlas atlas;
  atlas.pixelSize = std::clamp(pixelSize, 1, 512);
  atlas.ranges.assign(glyphs.begin(), glyphs.end());
  std::erase_if(atlas.ranges, [](const GlyphRange& r) { return r.count <= 0; });
  int total = 0;
  for (const auto& r : atlas.ranges) total += r.count;
  if (total == 0) {
    if (error) *error = "no glyphs to bake";
    return std::nullopt;
  }
  atlas.replacement = -1;
  atlas.replacement = atlas.indexOf(0xFFFD);
  // The rasterizer's work grows with a glyph's drawn size, and a broken font can claim glyphs
  // thousands of ems across: baking one would hold the game for minutes. Real fonts stay
  // within a few ems.
  const float scale = font.scaleForEm(float(atlas.pixelSize));
  const int largest = 8 * atlas.pixelSize + 64;
  for (const auto& r : atlas.ranges) {
    for (int k = 0; k < r.count; ++k) {
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetCodepointBitmapBox(&font.impl().info, int(r.first) + k, scale, scale, &x0, &y0, &x1,
                                  &y1);
      if (x1 - x0 > largest || y1 - y0 > largest) {
        if (error) *error = "has a glyph far larger than its em square";
        return std::nullopt;
      }
    }
  }
  std::vector<stbtt_packedchar> packed(static_cast<std::size_t>(total));
  // One range listing every codepoint rather than a range per block: the packer remembers where
  // in a range it drew the font's missing glyph and copies that entry for each later missing
  // character, even in another range, where the index points elsewhere or past the end.
  std::vector<int> codepoints;
  codepoints.reserve(static_cast<std::size_t>(total));
  for (const auto& r : atlas.ranges)
    for (int k = 0; k < r.count; ++k) codepoints.push_back(int(r.first) + k);
  stbtt_pack_range range{};
  range.font_size = STBTT_POINT_SIZE(float(atlas.pixelSize));
  range.array_of_unicode_codepoints = codepoints.data();
  range.num_chars = total;
  range.chardata_for_range = packed.data();
  std::vector<stbrp_rect> rects(static_cast<std::size_t>(total));
  const stbtt_fontinfo* info = &font.impl().info;

  // The glyphs' boxes are placed before any pixel is drawn, in the smallest square that holds
  // them, and the atlas is only as tall as the rows they fill: a whole square would leave up to
  // half of it empty, in the game's memory and the GPU's.
  for (int side = 128; side <= 4096; side *= 2) {
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, nullptr, side, side, 0, 1, nullptr)) break;
    const int n = stbtt_PackFontRangesGatherRects(&pc, info, &range, 1, rects.data());
    stbtt_PackFontRangesPackRects(&pc, rects.data(), n);
    // A box left out has its place at the packer's largest coordinate.
    const auto end = rects.begin() + n;
    const bool placed =
        std::all_of(rects.begin(), end, [](const stbrp_rect& r) { return r.was_packed; });
    int used = 1;
    for (auto r = rects.begin(); placed && r != end; ++r)
      used = std::max(used, int(r->y) + int(r->h));
    if (!placed) {
      stbtt_PackEnd(&pc);
      continue;
    }
    atlas.width = side;
    atlas.height = std::min(used, side);
    atlas.coverage.assign(std::size_t(atlas.width) * std::size_t(atlas.height), 0);
    pc.pixels = atlas.coverage.data();
    pc.stride_in_bytes = atlas.width;
    const int ok = stbtt_PackFontRangesRenderIntoRects(&pc, info, &range, 1, rects.data());
    stbtt_PackEnd(&pc);
    if (!ok) continue;

    atlas.glyphs.clear();
    for (const auto& p : packed) {
      atlas.glyphs.push_back({float(p.x0), float(p.y0), float(p.x1), float(p.y1), p.xoff, p.yoff,
                              p.xoff2, p.yoff2, p.xadvance});
    }
    atlas.emScale = font.scaleForEm(float(atlas.pixelSize));
    atlas.ascent = float(font.ascent()) * atlas.emScale;
    atlas.descent = float(font.descent()) * atlas.emScale;
    atlas.lineGap = float(font.lineGap()) * atlas.emScale;
    return atlas;
  }
  atlas.coverage.clear();
  if (error) *error = "glyphs at " + std::to_string(pixelSize) + " px do not fit an atlas";
  return std::nullopt;
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  decodeUtf8(text, out);
  return out;
}

void decodeUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  // A byte yields at most one character, so this is enough for the whole text.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The top bits of the first byte give the length of the sequence. A stray continuation byte,
    // or one of 0xF8 and above, gives 0 and is refused.
    int length = byte < 0x80           ? 1
                 : (byte >> 5) == 0x6  ? 2
                 : (byte >> 4) == 0xE  ? 3
                 : (byte >> 3) == 0x1E ? 4
                                       : 0;
    char32_t cp = length == 1   ? byte
                  : length == 2 ? byte & 0x1F
                  : length == 3 ? byte & 0x0F
                                : byte & 0x07;
    bool ok = length > 0 && i + length <= text.size();
    // Each further byte must look like 10xxxxxx and adds six bits. For E2 82 AC the value goes
    // 0x2, 0x82, 0x20AC, the euro sign.
    for (int k = 1; ok && k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= kMinForLength[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    out.push_back(ok ? cp : char32_t(0xFFFD));
    // After a bad sequence only one byte is passed over, so a valid character right behind it is
    // still found. C0 80 therefore gives two replacement marks.
    i += ok ? std::size_t(length) : 1;
  }
}

namespace {

// Advances and line breaks at one size; layout and fitting share them.
class Measure {
 public:
  // Keeps references, so the font, atlas and text must outlive it. Glyph sizes are in baked pixels
  // and need only scale_: text at 16 from an atlas of 32 uses 0.5. Kerning is in font units and
  // needs emScale as well.
  Measure(const Font& font, const GlyphAtlas& atlas, const std::u32string& text, float emPixels)
      : font_(font),
        atlas_(atlas),
        text_(text),
        scale_(emPixels / float(atlas.pixelSize)),
        kernScale_(atlas.emScale * scale_) {}

  float scale() const { return scale_; }
  float kern(char32_t left, char32_t right) const {
    return float(font_.kerning(left, right)) * kernScale_;
  }
  const Glyph* glyph(char32_t c) const {
    const int i = atlas_.indexOf(c);
    return i < 0 ? nullptr : &atlas_.glyphs[std::size_t(i)];
  }
  float advance(char32_t prev, char32_t c) const {
    const Glyph* g = glyph(c);
    const float a = g ? g->advance * scale_ : 0.0f;
    // A prev of 0 marks the start of a line, where there is nothing to kern against.
    return prev ? a + kern(prev, c) : a;
  }
  // Trailing spaces do not count.
  float width(std::size_t from, std::size_t to) const {
    while (to > from && text_[to - 1] == U' ') --to;
    // The first character gets no left neighbour, so kerning across a line break is left out.
    float w = 0;
    for (std::size_t i = from; i < to; ++i) w += advance(i > from ? text_[i - 1] : 0, text_[i]);
    return w;
  }
  // descent lies below the baseline and is normally negative, so subtracting it adds height. With
  // ascent 30, descent -8, gap 2 and scale 0.5 a line takes 20.
  float lineHeight() const { return (atlas_.ascent - atlas_.descent + atlas_.lineGap) * scale_; }
  float height(std::size_t lines) const {
    // The gap counts between lines but not after the last: with the same numbers two lines take 19
    // + 20 = 39. lines must be at least 1, or the unsigned subtraction wraps; Measure::lines gives
    // at least one line, even for empty text.
    return (atlas_.ascent - atlas_.descent) * scale_ + float(lines - 1) * lineHeight();
  }

  using Line = TextLine;
  // At '\n', and at the last space before `wrapWidth` runs out (none when it is 0); into out.
  void lines(float wrapWidth, std::vector<Line>& out) const {
    out.clear();
    const bool wrapping = wrapWidth > 0.0f;
    std::size_t start = 0;
    // The comparison includes the end, so a text that ends in a line break gets a last empty line.
    while (start <= text_.size()) {
      std::size_t end = text_.find(U'\n', start);
      if (end == std::u32string::npos) end = text_.size();
      std::size_t lineStart = start, lastSpace = std::u32string::npos;
      float x = 0;
      for (std::size_t i = start; i < end; ++i) {
        float a = advance(i > lineStart ? text_[i - 1] : 0, text_[i]);
        // A space does not cause a break, since trailing spaces have no width. With advances of 10
        // and a width of 35, "aa bb" breaks at the second word into {0, 2} and {3, 5}. A word with
        // no space before it on its line is left to run over.
        if (wrapping && text_[i] != U' ' && x + a > wrapWidth &&
            lastSpace != std::u32string::npos) {
          out.push_back({lineStart, lastSpace});
          lineStart = lastSpace + 1;
          lastSpace = std::u32string::npos;
          // The part of the word already passed moves to the new line, so its width is measured
          // afresh, and the advance is taken again without kerning against the dropped space.
          x = width(lineStart, i);
          a = advance(i > lineStart ? text_[i - 1] : 0, text_[i]);
        }
        if (text_[i] == U' ') lastSpace = i;
        x += a;
      }
      out.push_back({lineStart, end});
      start = end + 1;
    }
  }

 private:
  const Font& font_;
  const GlyphAtlas& atlas_;
  const std::u32string& text_;
  float scale_, kernScale_;
};

void decodeForLayout(std::string_view utf8, std::u32string& text) {
  decodeUtf8(utf8, text);
  // With the carriage returns gone, "\r\n" breaks a line just as "\n" does.
  std::erase(text, U'\r');
}

bool usable(const GlyphAtlas& atlas, float emPixels) {
  return !atlas.glyphs.empty() && emPixels > 0.0f && std::isfinite(emPixels);
}

}  // namespace

TextLayout layoutText(const Font& font, const GlyphAtlas& atlas, std::string_view utf8,
                      float emPixels, const engine::render::Rect& rect,
                      engine::render::TextAlign align, engine::render::TextVAlign valign,
                      bool wrap) {
  TextLayout layout;
  TextScratch scratch;
  layoutText(layout, scratch, font, atlas, utf8, emPixels, rect, align, valign, wrap);
  return layout;
}

void layoutText(TextLayout& layout, TextScratch& scratch, const Font& font, const GlyphAtlas& atlas,
                std::string_view utf8, float emPixels, const engine::render::Rect& rect,
                engine::render::TextAlign align, engine::render::TextVAlign valign, bool wrap) {
  using engine::render::TextAlign;
  using engine::render::TextVAlign;
  // Cleared before the check, so an unusable atlas or size leaves an empty layout and not the one
  // from the last call.
  layout.quads.clear();
  layout.lines = 0;
  if (!usable(atlas, emPixels)) return;
  const std::u32string& text = scratch.text;
  decodeForLayout(utf8, scratch.text);
  const Measure m(font, atlas, text, emPixels);
  const auto& lines = scratch.lines;
  // A negative width becomes 0, which Measure::lines takes as no wrapping.
  m.lines(wrap ? std::max(rect.width, 0.0f) : 0.0f, scratch.lines);

  const float scale = m.scale();
  const float textHeight = m.height(lines.size());
  // rect.y is the lower edge. With y 100, height 50 and a text 20 high, the top is 150, 120 or,
  // centred, 135. Text taller than the rect runs past it.
  float top = valign == TextVAlign::Top      ? rect.y + rect.height
              : valign == TextVAlign::Bottom ? rect.y + textHeight
                                             : rect.y + (rect.height + textHeight) * 0.5f;
  // The baseline starts on a whole pixel, and the step between lines is rounded too, so every line
  // stays on the pixel grid.
  float baseline = std::round(top - atlas.ascent * scale);
  const float invW = 1.0f / float(atlas.width), invH = 1.0f / float(atlas.height);

  for (const auto& line : lines) {
    float width = m.width(line.from, line.to);
    float pen = align == TextAlign::Left    ? rect.x
                : align == TextAlign::Right ? rect.x + rect.width - width
                                            : rect.x + (rect.width - width) * 0.5f;
    // Just the start of a line is rounded; the advances within it keep their fractions.
    pen = std::round(pen);
    for (std::size_t i = line.from; i < line.to; ++i) {
      char32_t c = text[i];
      // Kerning is added before the glyph is placed and even when there is none, which matches how
      // Measure::advance counts the width.
      if (i > line.from) pen += m.kern(text[i - 1], c);
      const Glyph* g = m.glyph(c);
      if (!g) continue;
      // A glyph without area, such as a space, gets no quad but still moves the pen.
      if (g->x1 > g->x0 && g->y1 > g->y0) {
        // The offsets count downward from the baseline, so they are subtracted. With baseline 100,
        // scale 1, yoff -20 and yoff2 4, the quad reaches from 96 to 120.
        layout.quads.push_back({{pen + g->xoff * scale, baseline - g->yoff2 * scale},
                                {pen + g->xoff2 * scale, baseline - g->yoff * scale},
                                {g->x0 * invW, g->y0 * invH},
                                {g->x1 * invW, g->y1 * invH}});
      }
      pen += g->advance * scale;
    }
    baseline -= std::round(m.lineHeight());
  }
  layout.lines = int(lines.size());
}

float fitText(const Font& font, const GlyphAtlas& atlas, std::string_view utf8, float emPixels,
              float minEmPixels, const engine::render::Rect& rect, bool wrap) {
  TextScratch scratch;
  return fitText(scratch, font, atlas, utf8, emPixels, minEmPixels, rect, wrap);
}

float fitText(TextScratch& scratch, const Font& font, const GlyphAtlas& atlas,
              std::string_view utf8, float emPixels, float minEmPixels,
              const engine::render::Rect& rect, bool wrap) {
  // Without room to shrink, the wanted size comes back unchanged. The negated comparison also
  // catches a minimum that is not a number.
  if (!usable(atlas, emPixels) || !(minEmPixels > 0.0f) || minEmPixels >= emPixels) return emPixels;
  decodeForLayout(utf8, scratch.text);
  const std::u32string& text = scratch.text;
  // How far past the rect the text reaches at a size, as the factor it would have to shrink by.
  auto overflow = [&](float em) {
    const Measure m(font, atlas, text, em);
    m.lines(wrap ? std::max(rect.width, 0.0f) : 0.0f, scratch.lines);
    const auto& lines = scratch.lines;
    float widest = 0;
    for (const auto& line : lines) widest = std::max(widest, m.width(line.from, line.to));
    // Half a pixel of slack: the pen is rounded to whole pixels.
    const float w = widest > rect.width + 0.5f ? rect.width / widest : 1.0f;
    const float h = m.height(lines.size());
    const float v = h > rect.height + 0.5f ? rect.height / h : 1.0f;
    // The tighter direction decides: a width of 200 in a rect of 150 gives 0.75, and 1 means the
    // text fits.
    return std::min(w, v);
  };
  float em = emPixels;
  float shrink = overflow(em);
  // Sizes scale widths exactly, but wrapping changes with the size: jump to the size the
  // overflow asks for, then step down until it fits.
  for (int step = 0; shrink < 1.0f && em > minEmPixels && step < 24; ++step) {
    // Each step shrinks by at least 3 percent, so a factor close to 1 cannot stall the search: 40
    // with 0.75 goes to 30, but with 0.99 to 38.8.
    em = std::max(minEmPixels, std::min(em * shrink, em * 0.97f));
    shrink = overflow(em);
  }
  // The text may still overflow at this size, when the minimum or the limit of 24 steps ended the
  // search.
  return em;
}

}  // namespace platform::text
