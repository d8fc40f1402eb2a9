// TrueType structure checks: the collection header, the table directory, and the sizes of the
// tables the parser reads at load and when it looks up glyphs (cmap, head, hhea, hmtx, maxp,
// loca, glyf, kern).
#include "platform/render/FontCheck.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace platform::text {

namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

struct Table {
  std::uint64_t offset = 0, length = 0;
};

// Each table the parser reads, with the least it reads from it.
struct Need {
  const char* tag;
  std::uint64_t minLength;
  bool required;
};
constexpr std::array<Need, 8> kNeeds{{{"cmap", 4, true},
                                      {"head", 54, true},
                                      {"hhea", 36, true},
                                      {"hmtx", 4, true},
                                      {"maxp", 6, true},
                                      {"loca", 2, true},
                                      {"glyf", 0, true},
                                      {"kern", 0, false}}};

// The outline reader, on meeting a contour that starts with a point off the curve, looks at the
// point after it; when that contour starts at the glyph's last point there is none, and it reads
// past its array. Real outlines never end in a lone off-curve point.
std::string checkSimpleGlyph(const std::uint8_t* glyf, std::uint64_t from, std::uint64_t to) {
  const std::uint64_t contours = be16(glyf + from);
  if (contours == 0) return {};
  std::uint64_t at = from + 10;
  if (at + 2 * contours + 2 > to) return "has a cut-off glyph";
  const auto endOf = [&](std::uint64_t k) { return std::uint64_t{be16(glyf + at + 2 * k)}; };
  const std::uint64_t points = endOf(contours - 1) + 1;
  // Contours start where the one before ends, as long as the ends go forward.
  std::uint64_t lastStart = 0;
  for (std::uint64_t k = 0; k + 1 < contours; ++k) {
    const std::uint64_t next = endOf(k) + 1;
    if (next <= lastStart || next >= points) break;
    lastStart = next;
  }
  if (lastStart != points - 1) return {};
  at += 2 * contours;
  at += 2 + be16(glyf + at);  // the instructions
  std::uint8_t flags = 0;
  for (std::uint64_t i = 0; i < points;) {
    if (at >= to) return "has a cut-off glyph";
    flags = glyf[at++];
    std::uint64_t repeats = 0;
    if (flags & 8) {
      if (at >= to) return "has a cut-off glyph";
      repeats = glyf[at++];
    }
    i += 1 + repeats;
  }
  if (!(flags & 1)) return "has a glyph ending in a lone point off its curve";
  return {};
}

// A composite glyph is drawn from other glyphs, recursively: one that contains itself, or
// nests without end, would recurse until the stack ran out.
std::string checkComposites(const std::uint8_t* glyf, const std::vector<std::uint64_t>& starts) {
  const std::size_t glyphs = starts.size() - 1;
  std::vector<std::vector<std::uint16_t>> parts(glyphs);
  for (std::size_t g = 0; g < glyphs; ++g) {
    const std::uint64_t from = starts[g], to = starts[g + 1];
    // The parser reads a glyph wherever its entry starts unless the next one starts there too,
    // so an entry running backwards is a glyph whose header goes unchecked here.
    if (to < from) return "has a 'loca' table out of order";
    if (to == from) continue;  // an empty glyph
    if (to - from < 10) return "has a cut-off glyph";
    // The glyph packer sizes each glyph by its box; one inside out gives a negative size.
    const auto corner = [&](std::uint64_t at) {
      return static_cast<std::int16_t>(be16(glyf + at));
    };
    if (corner(from + 2) > corner(from + 6) || corner(from + 4) > corner(from + 8))
      return "has a glyph whose box is inside out";
    if (static_cast<std::int16_t>(be16(glyf + from)) >= 0) {  // a simple glyph
      if (std::string why = checkSimpleGlyph(glyf, from, to); !why.empty()) return why;
      continue;
    }
    std::uint64_t at = from + 10;
    for (bool more = true; more;) {
      if (at + 4 > to) return "has a cut-off composite glyph";
      const std::uint16_t flags = be16(glyf + at);
      const std::uint16_t part = be16(glyf + at + 2);
      if (part >= glyphs) return "has a composite glyph made of a glyph that does not exist";
      // Parts placed by matching points rather than by offsets stop the outline reader dead.
      if (!(flags & 0x2)) return "has a composite glyph whose parts are placed by points";
      parts[g].push_back(part);
      at += 4 + ((flags & 0x1) ? 4 : 2) +
            ((flags & 0x8)    ? 2
             : (flags & 0x40) ? 4
             : (flags & 0x80) ? 8
                              : 0);
      more = (flags & 0x20) != 0;
    }
    if (at > to) return "has a cut-off composite glyph";
  }
  // Depth of every glyph's parts, with a mark for the glyphs being walked (a loop).
  constexpr int kMaxNesting = 16;
  std::vector<int> depth(glyphs, -1);                     // -1 not yet known, -2 being walked
  std::vector<std::pair<std::size_t, std::size_t>> walk;  // glyph, next part to look at
  for (std::size_t root = 0; root < glyphs; ++root) {
    if (depth[root] >= 0) continue;
    walk.push_back({root, 0});
    depth[root] = -2;
    while (!walk.empty()) {
      auto& [g, next] = walk.back();
      if (next < parts[g].size()) {
        const std::uint16_t p = parts[g][next++];
        if (depth[p] == -2) return "has a composite glyph that contains itself";
        if (depth[p] == -1) {
          if (walk.size() > kMaxNesting) return "has composite glyphs nested too deep";
          depth[p] = -2;
          walk.push_back({p, 0});
        }
        continue;
      }
      int d = 0;
      for (std::uint16_t p : parts[g]) d = std::max(d, depth[p] + 1);
      if (d > kMaxNesting) return "has composite glyphs nested too deep";
      depth[g] = d;
      walk.pop_back();
    }
  }
  return {};
}

}  // namespace

std::string checkFontTables(std::span<const std::uint8_t> bytes) {
  const std::uint64_t size = bytes.size();
  const std::uint8_t* b = bytes.data();
  if (size < 12) return "is too short to be a font";
  std::uint64_t base = 0;
  if (std::memcmp(b, "ttcf", 4) == 0) {
    if (size < 16) return "has a cut-off collection header";
    const std::uint64_t fonts = be32(b + 8);
    if (fonts == 0 || 12 + 4 * fonts > size) return "has a collection header past the end";
    base = be32(b + 12);
    if (base + 12 > size) return "names a font past the end of the file";
  }
  const std::uint32_t version = be32(b + base);
  if (version != 0x00010000 && version != 0x74727565)  // 1.0 or 'true': TrueType outlines
    return "is not a TrueType font";
  const std::uint64_t count = be16(b + base + 4);
  const std::uint64_t directory = base + 12;
  if (directory + 16 * count > size) return "has a table directory past the end of the file";

  std::array<std::optional<Table>, kNeeds.size()> found;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* rec = b + directory + 16 * i;
    const Table t{be32(rec + 8), be32(rec + 12)};
    if (t.offset + t.length > size)
      return "has table '" + std::string(reinterpret_cast<const char*>(rec), 4) +
             "' running past the end of the file";
    for (std::size_t n = 0; n < kNeeds.size(); ++n)
      // The parser takes the first record of a tag: a second one must not pass for it.
      if (std::memcmp(rec, kNeeds[n].tag, 4) == 0 && !found[n]) found[n] = t;
  }
  for (std::size_t n = 0; n < kNeeds.size(); ++n) {
    if (!found[n] && kNeeds[n].required) return "has no '" + std::string(kNeeds[n].tag) + "' table";
    if (found[n] && found[n]->length < kNeeds[n].minLength)
      return "has a '" + std::string(kNeeds[n].tag) + "' table too short to use";
  }
  const Table cmap = *found[0], head = *found[1], hhea = *found[2], hmtx = *found[3],
              maxp = *found[4], loca = *found[5], glyf = *found[6];

  // cmap: every encoding record, and the header of the subtable it points at.
  const std::uint64_t subtables = be16(b + cmap.offset + 2);
  if (4 + 8 * subtables > cmap.length) return "has a 'cmap' table past its end";
  // The parser maps characters through the last Unicode subtable it finds, and gives up on
  // the spot (an assertion) at a format it does not know.
  std::optional<std::uint16_t> used;
  for (std::uint64_t i = 0; i < subtables; ++i) {
    const std::uint8_t* record = b + cmap.offset + 4 + 8 * i;
    const std::uint16_t platform = be16(record), encoding = be16(record + 2);
    const std::uint64_t at = be32(record + 4);
    if (at + 4 > cmap.length) return "has a 'cmap' subtable past the table's end";
    const std::uint8_t* sub = b + cmap.offset + at;
    const std::uint16_t format = be16(sub);
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) used = format;
    // Formats 0, 4 and 6 give their length in 16 bits; 12 and 13 in 32 bits after a pad.
    std::uint64_t length = be16(sub + 2);
    if (format == 12 || format == 13) {
      if (at + 16 > cmap.length) return "has a cut-off 'cmap' subtable";
      length = be32(sub + 4);
      if (length < 16 + 12 * std::uint64_t{be32(sub + 12)})
        return "has a 'cmap' subtable too short";
    } else if (format == 4) {
      if (length < 16 || length < 16 + 8 * std::uint64_t{be16(sub + 6) / 2u})
        return "has a 'cmap' subtable too short";
    } else if (format == 6) {
      if (at + 10 > cmap.length || length < 10 + 2 * std::uint64_t{be16(sub + 8)})
        return "has a 'cmap' subtable too short";
    }
    if (at + length > cmap.length) return "has a 'cmap' subtable past the table's end";
  }
  if (used && *used != 0 && *used != 4 && *used != 6 && *used != 12 && *used != 13)
    return "maps characters with a 'cmap' format (" + std::to_string(*used) +
           ") that cannot be read";

  // Glyph counts: metrics for every glyph, and glyph outlines inside 'glyf'.
  const std::uint64_t glyphs = be16(b + maxp.offset + 4);
  const std::uint64_t metrics = be16(b + hhea.offset + 34);
  if (metrics == 0 || 4 * metrics > hmtx.length) return "has an 'hmtx' table too short";
  // Every size the parser works out is divided by the em: none, or a wild one, makes glyph
  // boxes of infinities it then turns into integers.
  const unsigned unitsPerEm = be16(b + head.offset + 18);
  if (unitsPerEm < 16 || unitsPerEm > 16384)
    return "has an em of " + std::to_string(unitsPerEm) + " units (16 to 16384 are usable)";
  const int locaFormat = be16(b + head.offset + 50);
  if (locaFormat > 1) return "has an unknown 'loca' format";
  const std::uint64_t entry = locaFormat == 0 ? 2 : 4;
  if ((glyphs + 1) * entry > loca.length) return "has a 'loca' table too short for its glyphs";
  std::vector<std::uint64_t> starts(glyphs + 1);
  for (std::uint64_t g = 0; g <= glyphs; ++g) {
    const std::uint8_t* e = b + loca.offset + g * entry;
    starts[g] = locaFormat == 0 ? std::uint64_t{be16(e)} * 2 : be32(e);
    if (starts[g] > glyf.length) return "has a glyph outside its 'glyf' table";
  }
  return checkComposites(b + glyf.offset, starts);
}

}  // namespace platform::text
