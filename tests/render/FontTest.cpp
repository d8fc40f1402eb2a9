// Text layout without a GPU: alignment, wrapping, line breaks, UTF-8 decoding, font errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "engine/render/Icons.h"
#include "platform/render/Font.h"
#include "tests/support/TempDir.h"

using namespace platform::text;
using engine::render::Rect;
using engine::render::TextAlign;
using engine::render::TextVAlign;

namespace {

// Tests on the FontTest fixture are skipped when this font is not installed. The damaged-table
// test reads the file directly through fontBytes and stops at its size check instead.
const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Starts inside out, so that the first quad sets both corners. A layout without quads keeps min at
// 1e9 and max at -1e9.
struct Extent {
  glm::vec2 min{1e9f}, max{-1e9f};
};

Extent extentOf(const TextLayout& layout) {
  Extent e;
  for (const auto& q : layout.quads) {
    e.min = glm::min(e.min, q.min);
    e.max = glm::max(e.max, q.max);
  }
  return e;
}

// Loads the font and bakes one atlas at 32 for each test. A skip or a failed assertion in SetUp
// keeps the test body from running, so the bodies may use font_ and atlas_ without checking them.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    font_ = Font::load(kRegular, &error);
    if (!font_) GTEST_SKIP() << error;
    auto atlas = GlyphAtlas::bake(*font_, 32, &error);
    ASSERT_TRUE(atlas) << error;
    atlas_ = std::move(*atlas);
  }
  // Lays text out at 32, the size the atlas was baked at.
  TextLayout lay(std::string_view text, Rect rect, TextAlign align,
                 TextVAlign valign = TextVAlign::Middle, bool wrap = true) {
    return layoutText(*font_, atlas_, text, 32, rect, align, valign, wrap);
  }
  std::unique_ptr<Font> font_;
  GlyphAtlas atlas_;
};

// The rectangle spans 100 to 700 across and 50 to 130 upwards: y grows towards the top, so Top is
// measured from rect.y + rect.height.
TEST_F(FontTest, AlignsWithinTheRect) {
  const Rect rect{100, 50, 600, 80};
  struct Case {
    TextAlign align;
    TextVAlign valign;
  };
  // Three pairs are enough to try three settings on each axis; the other combinations are not
  // tried.
  for (auto [align, valign] :
       {Case{TextAlign::Left, TextVAlign::Top}, Case{TextAlign::Center, TextVAlign::Middle},
        Case{TextAlign::Right, TextVAlign::Bottom}}) {
    SCOPED_TRACE(int(align));
    Extent e = extentOf(lay("Level 12", rect, align, valign));
    EXPECT_GE(e.min.x, rect.x);
    EXPECT_LE(e.max.x, rect.x + rect.width);
    EXPECT_GE(e.min.y, rect.y - 1);
    EXPECT_LE(e.max.y, rect.y + rect.height + 1);
    // How far the ink is from where the alignment wants it: the gap at the aligned edge, or, for
    // Center, the distance between the two middles. The rectangle's middle is at x = 100 + 600 / 2
    // = 400.
    float slack = align == TextAlign::Left ? e.min.x - rect.x
                  : align == TextAlign::Right
                      ? rect.x + rect.width - e.max.x
                      : std::abs((e.min.x + e.max.x) / 2 - (rect.x + rect.width / 2));
    EXPECT_LT(slack, 6);
    // The same measure upwards, with a wider limit: "Level 12" has no letter that hangs below the
    // baseline, so its ink leaves part of the line's height empty.
    float vslack = valign == TextVAlign::Top ? rect.y + rect.height - e.max.y
                   : valign == TextVAlign::Bottom
                       ? e.min.y - rect.y
                       : std::abs((e.min.y + e.max.y) / 2 - (rect.y + rect.height / 2));
    EXPECT_LT(vslack, 12);
  }
}

TEST_F(FontTest, WrapsAtSpacesToFitTheWidthAndBreaksAtNewlines) {
  const Rect narrow{0, 0, 200, 400};
  TextLayout wrapped = lay("you have no arrows left to shoot", narrow, TextAlign::Left);
  EXPECT_GE(wrapped.lines, 3);
  Extent e = extentOf(wrapped);
  EXPECT_LE(e.max.x, narrow.width);

  // The same words with wrapping off stay on one line and run past the rectangle; they are neither
  // cut nor squeezed.
  TextLayout unwrapped =
      lay("you have no arrows left to shoot", narrow, TextAlign::Left, TextVAlign::Middle, false);
  EXPECT_EQ(unwrapped.lines, 1);
  EXPECT_GT(extentOf(unwrapped).max.x, narrow.width);

  // A width of 500 has ample room for both letters, so only the newline can cause the break.
  TextLayout two = lay("A\nB", {0, 0, 500, 300}, TextAlign::Left);
  ASSERT_EQ(two.lines, 2);
  // The newline itself gives no quad, and quads follow the order of the text, so quads[1] is the
  // B.
  ASSERT_EQ(two.quads.size(), 2u);
  EXPECT_LT(two.quads[1].max.y, two.quads[0].min.y);  // the second line is lower
}

TEST_F(FontTest, UnknownCharactersStillShowAMark) {
  // The literal is split because a hex escape takes in every hex digit after it: with b directly
  // behind, \xAF would be read as \xAFb.
  TextLayout layout =
      lay("a\xF0\x9F\x8E\xAF"
          "b",
          {0, 0, 500, 100}, TextAlign::Left);
  // The four bytes are a single character and give a single mark between the a and the b.
  EXPECT_EQ(layout.quads.size(), 3u);
}

TEST_F(FontTest, TooLongLabelsShrinkToFitTheirBoxButNotPastTheFloor) {
  const Rect button{0, 0, 150, 40};
  struct Case {
    const char* text;
    float floor;
    bool wrap;
  };
  // Three ways of not fitting: two words that may not wrap, several words that may, and one word
  // with no space to break at, which can only shrink.
  for (const Case& c : {Case{"More games", 12, false}, Case{"Keep holding until drawn", 12, true},
                        Case{"Unbelievably", 12, true}}) {
    SCOPED_TRACE(c.text);
    const float em = fitText(*font_, atlas_, c.text, 32, c.floor, button, c.wrap);
    EXPECT_LT(em, 32);
    EXPECT_GE(em, c.floor);
    // Lays the label out again at the size fitText chose, with the same wrap setting, to test the
    // result by its ink and not by fitText's own measure.
    const Extent e = extentOf(layoutText(*font_, atlas_, c.text, em, button, TextAlign::Center,
                                         TextVAlign::Middle, c.wrap));
    EXPECT_GE(e.min.x, button.x - 1);
    EXPECT_LE(e.max.x, button.x + button.width + 1);
    EXPECT_GE(e.min.y, button.y - 1);
    EXPECT_LE(e.max.y, button.y + button.height + 1);
    // Close to the largest size that fits, not just any that does.
    EXPECT_GT(fitText(*font_, atlas_, c.text, em * 1.1f, em * 1.1f - 0.01f, button, c.wrap),
              em * 1.1f - 0.02f)
        << "a floor at or above the size keeps the size";
  }
  EXPECT_FLOAT_EQ(fitText(*font_, atlas_, "Play", 32, 12, button, true), 32) << "fits as it is";
  // This label is still wider than the button at 20. fitText then returns the floor itself, and
  // the text overflows.
  EXPECT_FLOAT_EQ(fitText(*font_, atlas_, "A very long label indeed", 32, 20, button, false), 20)
      << "stops at the floor";
  EXPECT_FLOAT_EQ(fitText(*font_, atlas_, "A very long label indeed", 32, 0, button, false), 32)
      << "no floor: never shrinks";
}

// An atlas is as tall as the rows its glyphs fill, no taller than wide; every glyph lies inside
// it with its ink drawn where its rectangle says.
TEST_F(FontTest, AtlasesHoldEveryGlyphInOnlyTheRowsTheyFill) {
  for (int size : {8, 32, 82}) {
    SCOPED_TRACE(size);
    std::string error;
    auto atlas = GlyphAtlas::bake(*font_, size, &error);
    ASSERT_TRUE(atlas) << error;
    // One coverage byte for each pixel, row after row, which the index in the ink loop below
    // relies on.
    ASSERT_EQ(atlas->coverage.size(), std::size_t(atlas->width) * std::size_t(atlas->height));
    EXPECT_LE(atlas->height, atlas->width);
    float bottom = 0;
    for (const Glyph& g : atlas->glyphs) {
      EXPECT_LE(g.x1, float(atlas->width));
      EXPECT_LE(g.y1, float(atlas->height));
      bottom = std::max(bottom, g.y1);
    }
    // No more than two rows may follow the end of the lowest glyph.
    EXPECT_GE(bottom + 2, float(atlas->height)) << "rows past the last glyph";
    const Glyph& m = atlas->glyphs[std::size_t(atlas->indexOf(U'M'))];
    long ink = 0;
    for (int y = int(m.y0); y < int(m.y1); ++y)
      for (int x = int(m.x0); x < int(m.x1); ++x)
        ink += atlas->coverage[std::size_t(y) * std::size_t(atlas->width) + std::size_t(x)];
    // Full coverage is 255 a pixel, so the rectangle must be more than a quarter filled on
    // average. For one of 20 by 24 pixels that is more than 255 * 480 / 4 = 30600. A rectangle
    // pointing at the wrong part of the atlas would likely fall short.
    EXPECT_GT(ink, 255L * (m.x1 - m.x0) * (m.y1 - m.y0) / 4) << "M is mostly ink";
  }
}

TEST(IconFont, EveryNamedIconHasAGlyphAndLettersDrawNothing) {
  std::string error;
  auto font = Font::load("/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf", &error);
  if (!font) GTEST_SKIP() << error;
  // Bakes only the icons' code points in place of the default text set, which is why the letters
  // below have no glyph.
  auto atlas = GlyphAtlas::bake(*font, 32, iconGlyphs(), &error);
  ASSERT_TRUE(atlas) << error;
  for (const auto& icon : engine::render::kIconGlyphs) {
    SCOPED_TRACE(std::string(icon.name));
    const int i = atlas->indexOf(icon.codepoint);
    ASSERT_GE(i, 0);
    const Glyph& g = atlas->glyphs[std::size_t(i)];
    EXPECT_GT(g.x1 - g.x0, 4) << "inked, not the font's empty missing-glyph";
    EXPECT_GT(g.advance, 10);
  }
  EXPECT_EQ(atlas->indexOf(U'A'), -1);
  const Rect box{0, 0, 64, 64};
  // Unlike in the text atlas, characters without a glyph are dropped here without a mark.
  EXPECT_TRUE(layoutText(*font, *atlas, "A?", 32, box, TextAlign::Center, TextVAlign::Middle, true)
                  .quads.empty());
  // layoutText takes UTF-8, so the code point is encoded first.
  const auto pause = engine::render::utf8Of(engine::render::kIconGlyphs[0].codepoint);
  EXPECT_EQ(layoutText(*font, *atlas, pause, 32, box, TextAlign::Center, TextVAlign::Middle, true)
                .quads.size(),
            1u);
}

// A font lacking most of the text's characters, in several blocks: each one it lacks is drawn as
// its missing-glyph mark, whichever block the character sits in.
TEST(IconFont, CharactersItLacksAllBakeAsItsMissingGlyph) {
  std::string error;
  auto font = Font::load("/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf", &error);
  if (!font) GTEST_SKIP() << error;
  auto atlas = GlyphAtlas::bake(*font, 24, textGlyphs(), &error);
  ASSERT_TRUE(atlas) << error;
  // The first lacking character's glyph becomes the reference for all later ones.
  std::optional<Glyph> mark;
  int lacking = 0;
  std::set<std::size_t> blocks;
  // Counts the ranges of textGlyphs(), so that the set records which of them had a character
  // missing.
  std::size_t block = 0;
  for (const auto& r : textGlyphs()) {
    for (int k = 0; k < r.count; ++k) {
      // A range is a first code point and a count: one starting at U+0020 with a count of 3 covers
      // U+0020 to U+0022.
      const char32_t cp = r.first + char32_t(k);
      if (font->hasGlyph(cp)) continue;
      ++lacking;
      blocks.insert(block);
      const Glyph& g = atlas->glyphs[std::size_t(atlas->indexOf(cp))];
      if (!mark) mark = g;
      SCOPED_TRACE(testing::Message() << "U+" << std::hex << std::uint32_t(cp));
      // Sizes, advance and offsets are compared, but not the place in the atlas, which may differ
      // between two copies of the same mark.
      EXPECT_FLOAT_EQ(g.x1 - g.x0, mark->x1 - mark->x0);
      EXPECT_FLOAT_EQ(g.y1 - g.y0, mark->y1 - mark->y0);
      EXPECT_FLOAT_EQ(g.advance, mark->advance);
      EXPECT_FLOAT_EQ(g.xoff, mark->xoff);
      EXPECT_FLOAT_EQ(g.yoff, mark->yoff);
    }
    ++block;
  }
  // If the font lacked nothing, the loop would compare nothing and pass; these two limits rule
  // that out.
  EXPECT_GT(lacking, 100);
  EXPECT_GE(blocks.size(), 4u) << "characters lacking in several blocks";
}

TEST(Utf8, DecodesAndReplacesBadSequences) {
  // A bad sequence gives one U+FFFD for each of its bytes, not one for the whole, as the last
  // three cases show. For a good one, C3 A9 gives 3 * 64 + 41 = 233, which is U+00E9.
  const std::pair<std::string, std::u32string> cases[] = {
      {"abc", U"abc"},
      {"caf\xC3\xA9", U"caf\u00E9"},
      {"\xE2\x80\x94", U"\u2014"},
      {"\xF0\x9F\x8E\xAF", U"\U0001F3AF"},
      {"\xFF", U"\uFFFD"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xE2\x80", U"\uFFFD\uFFFD"},            // cut short
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(decodeUtf8(in), want) << in;
}

TEST(FontLoad, ExplainsWhyAFontCannotBeUsed) {
  testing_support::TempDir dir;
  std::string notFont = (dir.path() / "notes.ttf").string();
  std::ofstream(notFont) << "this is not a font file at all";
  std::string empty = (dir.path() / "empty.ttf").string();
  // Creates an empty file. The braces matter: with parentheses this would declare a new variable
  // called empty.
  std::ofstream{empty};
  // The icon font's path comes from outside: a pipe or a device there must not hold the start.
  std::string pipe = (dir.path() / "pipe.ttf").string();
  // Opening a named pipe for reading normally blocks until someone opens it for writing, and
  // nobody does here.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string huge = (dir.path() / "huge.ttf").string();
  std::ofstream{huge};
  // Sets the length to 20 GiB without writing data, so on a file system with sparse files it takes
  // up next to no room.
  std::filesystem::resize_file(huge, 20ull << 30);
  const std::pair<std::string, const char*> cases[] = {
      {"/nonexistent/font.ttf", "cannot be opened"},
      {notFont, "is not a TrueType font"},
      {empty, "not a usable font"},
      {pipe, "is a named pipe"},
      {"/dev/zero", "is a device"},
      {huge, "over the limit of 67108864 bytes"},
  };
  // Each message must give both the reason and the path, so that a user can tell which font was
  // meant.
  for (const auto& [path, fragment] : cases) {
    std::string error;
    EXPECT_FALSE(Font::load(path, &error));
    EXPECT_NE(error.find(fragment), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

std::vector<unsigned char> fontBytes() {
  std::ifstream in(kRegular, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Font files store numbers with the high byte first: 00 01 00 00 reads as 65536. There is no
// bounds check, so the caller must know that four bytes follow.
std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Where a table's record sits in the directory of a plain (not collection) font.
std::size_t recordOf(const std::vector<unsigned char>& b, const char* tag) {
  // The table count is in bytes 4 and 5, and 16-byte records start at 12, so the third is at 12 +
  // 2 * 16 = 44. A record holds tag, checksum, offset and length, four bytes each, which is why
  // callers read the offset at + 8.
  const std::size_t tables = std::size_t{b[4]} << 8 | b[5];
  for (std::size_t i = 0; i < tables; ++i)
    if (std::equal(tag, tag + 4, b.begin() + 12 + 16 * i)) return 12 + 16 * i;
  // Zero means the tag was not found; no real record can start there. The callers do not test for
  // it, so they may ask only for tables the font has.
  return 0;
}

std::size_t be16(const std::vector<unsigned char>& b, std::size_t at) {
  return std::size_t{b[at]} << 8 | b[at + 1];
}

// The first composite glyph's first part placed by matching points instead of by an offset.
void placeACompositePartByPoints(std::vector<unsigned char>& b) {
  const std::size_t glyf = be32(b, recordOf(b, "glyf") + 8);
  const std::size_t loca = be32(b, recordOf(b, "loca") + 8);
  // The field at 50 in 'head' tells how 'loca' stores its offsets: 1 means four bytes each, 0
  // means two bytes holding half the offset.
  const bool longOffsets = be16(b, be32(b, recordOf(b, "head") + 8) + 50) == 1;
  // Has no upper limit on g, so it relies on the font containing a composite glyph.
  for (std::size_t g = 0;; ++g) {
    // A short entry of 300 stands for byte 600 of 'glyf'. An empty glyph starts where the next one
    // does, so its turn just reads the next glyph's header.
    const std::size_t at = glyf + (longOffsets ? be32(b, loca + 4 * g) : 2 * be16(b, loca + 2 * g));
    // The contour count is signed and negative for a composite glyph; read as unsigned, that is
    // 0x8000 or more.
    if (be16(b, at) < 0x8000) continue;
    // The first part's flags follow the 10-byte glyph header, high byte first, so the low byte is
    // at + 11. Its bit 2 says that the arguments are an offset; cleared, they are point numbers.
    b[at + 11] &= static_cast<unsigned char>(~0x2);
    return;
  }
}

// The first outline of two or more contours made to end in a contour of one point off the curve.
void endInALoneOffCurvePoint(std::vector<unsigned char>& b) {
  const std::size_t glyf = be32(b, recordOf(b, "glyf") + 8);
  const std::size_t loca = be32(b, recordOf(b, "loca") + 8);
  const bool longOffsets = be16(b, be32(b, recordOf(b, "head") + 8) + 50) == 1;
  for (std::size_t g = 0;; ++g) {
    const std::size_t at = glyf + (longOffsets ? be32(b, loca + 4 * g) : 2 * be16(b, loca + 2 * g));
    const std::size_t contours = be16(b, at);
    // Passes over composite glyphs and those with a single contour, as there must be a contour
    // before the last whose end can be moved.
    if (contours < 2 || contours >= 0x8000) continue;
    // After the header comes the last point's index for each contour, so the final entry plus one
    // is the number of points.
    const std::size_t ends = at + 10, points = be16(b, ends + 2 * (contours - 1)) + 1;
    // Moves the end of the last contour but one to just before the final point. With 3 contours
    // and 30 points, its entry becomes 28 while the last stays 29, leaving point 29 alone.
    b[ends + 2 * (contours - 2)] = static_cast<unsigned char>((points - 2) >> 8);
    b[ends + 2 * (contours - 2) + 1] = static_cast<unsigned char>(points - 2);
    std::size_t flag = ends + 2 * contours;
    // Skips the two-byte instruction length and the instructions themselves to reach the point
    // flags.
    flag += 2 + be16(b, flag);
    // Flags are packed: with bit 8 set, the next byte says how many more points share the flag, so
    // a repeat of 3 covers 4 points in two bytes. The walk stops on the flag that covers the last
    // point.
    for (std::size_t i = 0;;) {
      const std::size_t repeats = (b[flag] & 8) ? b[flag + 1] : 0;
      i += 1 + repeats;
      if (i >= points) break;
      flag += repeats ? 2 : 1;
    }
    // Bit 1 marks a point on the curve. If the flag is a repeated one, the earlier points sharing
    // it go off the curve too.
    b[flag] &= 0xfe;
    return;
  }
}

// A real font's header, then damage the parser would read past: each is refused with a reason.
TEST(FontLoad, DamagedTablesAreRefusedBeforeTheParserSeesThem) {
  const auto good = fontBytes();
  ASSERT_GT(good.size(), 100000u);
  std::string error;
  // The untouched font must load, or the refusals below could have a cause other than the damage.
  ASSERT_TRUE(Font::fromBytes(good, "good.ttf", &error)) << error;

  struct Case {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> damage;
    const char* says;
  };
  // The cut to 4096 bytes keeps the directory but loses table data, while 40 bytes end inside the
  // directory: the 12-byte header, one whole record and part of the next.
  const Case cases[] = {
      {"header then garbage", [](auto& b) { b.resize(4096); }, "running past the end of the file"},
      {"directory past the end", [](auto& b) { b.resize(40); }, "table directory past the end"},
      {"glyph index past its table",
       [](auto& b) {
         const std::size_t loca = be32(b, recordOf(b, "loca") + 8);
         // These 64 bytes are the first 16 long offsets or the first 32 short ones, all set to
         // their highest value.
         for (std::size_t i = 0; i < 64; ++i) b[loca + i] = 0xff;
       },
       "has a glyph outside its 'glyf' table"},
      {"no em size",
       [](auto& b) {
         const std::size_t head = be32(b, recordOf(b, "head") + 8);
         // The em size is the two-byte number at 18 in 'head'.
         b[head + 18] = b[head + 19] = 0;
       },
       "has an em of 0 units"},
      {"a glyph ending in a lone point off its curve", endInALoneOffCurvePoint,
       "has a glyph ending in a lone point off its curve"},
      {"a composite glyph placed by points", placeACompositePartByPoints,
       "whose parts are placed by points"},
      {"no glyph outlines",
       [](auto& b) { std::copy_n("glyx", 4, b.begin() + recordOf(b, "glyf")); },
       "has no 'glyf' table"},
      {"cmap subtable past its table",
       [](auto& b) {
         // The 'cmap' header takes 4 bytes and the first record starts with two 2-byte ids, so its
         // offset is at 4 + 4 = 8.
         const std::size_t cmap = be32(b, recordOf(b, "cmap") + 8);
         std::fill_n(b.begin() + cmap + 8, 4, 0x7f);  // the first subtable's offset
       },
       "'cmap' subtable past the table's end"},
      {"cmap in a format the parser cannot read",
       [](auto& b) {
         const std::size_t cmap = be32(b, recordOf(b, "cmap") + 8);
         const std::size_t subtables = std::size_t{b[cmap + 2]} << 8 | b[cmap + 3];
         // Changes every subtable, so that it does not matter which one the loader would pick.
         // Records are 8 bytes long, so the second one's offset is at 4 + 8 + 4 = 16.
         for (std::size_t i = 0; i < subtables; ++i) {
           const std::size_t at = cmap + be32(b, cmap + 4 + 8 * i + 4);
           b[at] = 0;
           b[at + 1] = 3;  // no such format
         }
       },
       "'cmap' format (3) that cannot be read"},
  };
  for (const auto& c : cases) {
    // Each case damages its own copy, so no damage carries over to the next.
    auto bytes = good;
    c.damage(bytes);
    error.clear();
    EXPECT_FALSE(Font::fromBytes(bytes, "bad.ttf", &error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  testing_support::TempDir dir;
  error.clear();
  EXPECT_FALSE(Font::load(dir.path().string(), &error));
  EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
}

}  // namespace
