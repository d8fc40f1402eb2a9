// Font loading, atlas baking and text layout with stb_truetype.
#include "platform/render/Font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/render/FontCheck.h"

#include <stb/stb_truetype.h>

namespace platform::text {

struct Font::Impl {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
};

namespace {

constexpr std::size_t kMaxFontBytes = 64u << 20;
constexpr std::size_t kReadPastEnd = 1u << 20;

struct Range {
  char32_t first;
  int count;
};
// The characters a game's texts use here: ASCII, Latin-1, Latin Extended-A, dashes, quotes,
// bullets and ellipsis, euro, trade mark, and the replacement mark.
constexpr std::array<Range, 6> kRanges = {{
    {0x20, 95},
    {0xA0, 224},
    {0x2010, 23},
    {0x20AC, 1},
    {0x2122, 1},
    {0xFFFD, 1},
}};

}  // namespace

std::unique_ptr<Font> Font::load(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Font> {
    if (error) *error = "font " + path + ": " + why;
    return nullptr;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail("is a directory, not a font file");
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail("cannot be opened");
  auto size = static_cast<std::streamoff>(in.tellg());
  if (size <= 0 || static_cast<std::size_t>(size) > kMaxFontBytes) {
    return fail("has a size of " + std::to_string(size) + " bytes, not a usable font");
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return fail("cannot be read");
  return fromBytes(std::move(bytes), path, error);
}

std::unique_ptr<Font> Font::fromBytes(std::vector<unsigned char> bytes, const std::string& name,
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
  const std::size_t size = bytes.size();
  bytes.resize(size + kReadPastEnd, 0);
  std::unique_ptr<Font> font(new Font());
  font->impl_ = std::make_unique<Impl>();
  font->impl_->bytes = std::move(bytes);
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
  return stbtt_ScaleForMappingEmToPixels(&impl_->info, emPixels);
}

int Font::kerning(char32_t left, char32_t right) const {
  return stbtt_GetCodepointKernAdvance(&impl_->info, int(left), int(right));
}

int GlyphAtlas::indexOf(char32_t codepoint) const {
  int base = 0;
  for (const auto& r : kRanges) {
    if (codepoint >= r.first && codepoint < r.first + char32_t(r.count)) {
      return base + int(codepoint - r.first);
    }
    base += r.count;
  }
  return indexOf(0xFFFD);  // in the last range, so this ends
}

std::optional<GlyphAtlas> GlyphAtlas::bake(const Font& font, int pixelSize, std::string* error) {
  GlyphAtlas atlas;
  atlas.pixelSize = std::clamp(pixelSize, 1, 512);
  int total = 0;
  for (const auto& r : kRanges) total += r.count;
  std::vector<stbtt_packedchar> packed(static_cast<std::size_t>(total));

  for (int side = 128; side <= 4096; side *= 2) {
    atlas.width = atlas.height = side;
    atlas.coverage.assign(std::size_t(side) * side, 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, atlas.coverage.data(), side, side, 0, 1, nullptr)) break;
    std::vector<stbtt_pack_range> ranges;
    int base = 0;
    for (const auto& r : kRanges) {
      stbtt_pack_range pr{};
      pr.font_size = STBTT_POINT_SIZE(float(atlas.pixelSize));
      pr.first_unicode_codepoint_in_range = int(r.first);
      pr.num_chars = r.count;
      pr.chardata_for_range = packed.data() + base;
      ranges.push_back(pr);
      base += r.count;
    }
    int ok =
        stbtt_PackFontRanges(&pc, font.impl().bytes.data(), 0, ranges.data(), int(ranges.size()));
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
  if (error) *error = "glyphs at " + std::to_string(pixelSize) + " px do not fit an atlas";
  return std::nullopt;
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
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
    for (int k = 1; ok && k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= kMinForLength[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    out.push_back(ok ? cp : char32_t(0xFFFD));
    i += ok ? std::size_t(length) : 1;
  }
  return out;
}

TextLayout layoutText(const Font& font, const GlyphAtlas& atlas, std::string_view utf8,
                      float emPixels, const engine::render::Rect& rect,
                      engine::render::TextAlign align, engine::render::TextVAlign valign,
                      bool wrap) {
  using engine::render::TextAlign;
  using engine::render::TextVAlign;
  TextLayout layout;
  if (atlas.glyphs.empty() || !(emPixels > 0.0f) || !std::isfinite(emPixels)) return layout;
  const float scale = emPixels / float(atlas.pixelSize);
  const float kernScale = atlas.emScale * scale;
  std::u32string text = decodeUtf8(utf8);
  std::erase(text, U'\r');

  auto advance = [&](char32_t prev, char32_t c) {
    float a = atlas.glyphs[std::size_t(atlas.indexOf(c))].advance * scale;
    return prev ? a + float(font.kerning(prev, c)) * kernScale : a;
  };
  auto measure = [&](std::size_t from, std::size_t to) {
    while (to > from && text[to - 1] == U' ') --to;  // trailing spaces do not count
    float w = 0;
    for (std::size_t i = from; i < to; ++i) w += advance(i > from ? text[i - 1] : 0, text[i]);
    return w;
  };

  // Break into lines: at '\n', and at the last space before the rect's width runs out.
  struct Line {
    std::size_t from, to;
  };
  std::vector<Line> lines;
  const bool wrapping = wrap && rect.width > 0.0f;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(U'\n', start);
    if (end == std::u32string::npos) end = text.size();
    std::size_t lineStart = start, lastSpace = std::u32string::npos;
    float x = 0;
    for (std::size_t i = start; i < end; ++i) {
      float a = advance(i > lineStart ? text[i - 1] : 0, text[i]);
      if (wrapping && text[i] != U' ' && x + a > rect.width && lastSpace != std::u32string::npos) {
        lines.push_back({lineStart, lastSpace});
        lineStart = lastSpace + 1;
        lastSpace = std::u32string::npos;
        x = measure(lineStart, i);
        a = advance(i > lineStart ? text[i - 1] : 0, text[i]);
      }
      if (text[i] == U' ') lastSpace = i;
      x += a;
    }
    lines.push_back({lineStart, end});
    start = end + 1;
  }

  const float lineHeight = (atlas.ascent - atlas.descent + atlas.lineGap) * scale;
  const float textHeight =
      (atlas.ascent - atlas.descent) * scale + float(lines.size() - 1) * lineHeight;
  float top = valign == TextVAlign::Top      ? rect.y + rect.height
              : valign == TextVAlign::Bottom ? rect.y + textHeight
                                             : rect.y + (rect.height + textHeight) * 0.5f;
  float baseline = std::round(top - atlas.ascent * scale);
  const float invW = 1.0f / float(atlas.width), invH = 1.0f / float(atlas.height);

  for (const auto& line : lines) {
    float width = measure(line.from, line.to);
    float pen = align == TextAlign::Left    ? rect.x
                : align == TextAlign::Right ? rect.x + rect.width - width
                                            : rect.x + (rect.width - width) * 0.5f;
    pen = std::round(pen);
    for (std::size_t i = line.from; i < line.to; ++i) {
      char32_t c = text[i];
      if (i > line.from) pen += float(font.kerning(text[i - 1], c)) * kernScale;
      const Glyph& g = atlas.glyphs[std::size_t(atlas.indexOf(c))];
      if (g.x1 > g.x0 && g.y1 > g.y0) {
        layout.quads.push_back({{pen + g.xoff * scale, baseline - g.yoff2 * scale},
                                {pen + g.xoff2 * scale, baseline - g.yoff * scale},
                                {g.x0 * invW, g.y0 * invH},
                                {g.x1 * invW, g.y1 * invH}});
      }
      pen += g.advance * scale;
    }
    baseline -= std::round(lineHeight);
  }
  layout.lines = int(lines.size());
  return layout;
}

}  // namespace platform::text
