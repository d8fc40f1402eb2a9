// The icons pages can show by name, and the code point of each in the icon font (Font Awesome
// 4.7's private-use area): scene files say "pause", and the renderer bakes only these glyphs.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace engine::render {

struct IconGlyph {
  std::string_view name;
  char32_t codepoint;
};

// Names are what a page means, not what the glyph looks like, so a glyph can change without
// touching the scenes.
inline constexpr std::array<IconGlyph, 29> kIconGlyphs{{
    {"pause", 0xF04C},       {"play", 0xF04B},      {"retry", 0xF01E},    {"home", 0xF015},
    {"sound-on", 0xF028},    {"sound-off", 0xF026}, {"settings", 0xF013}, {"more-games", 0xF11B},
    {"arrow", 0xF178},       {"target", 0xF140},    {"coins", 0xF1C0},    {"lock", 0xF023},
    {"star", 0xF005},        {"close", 0xF00D},     {"check", 0xF00C},    {"trophy", 0xF091},
    {"previous", 0xF053},    {"next", 0xF054},      {"help", 0xF128},     {"shop", 0xF07A},
    {"character", 0xF007},   {"map", 0xF279},       {"video", 0xF03D},    {"quit", 0xF011},
    {"share", 0xF1E0},       {"levels", 0xF00A},    {"gift", 0xF06B},     {"skip", 0xF051},
    {"leaderboard", 0xF080},
}};

// The UTF-8 form of a code point, for the text the renderer lays out.
inline std::string utf8Of(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace engine::render
