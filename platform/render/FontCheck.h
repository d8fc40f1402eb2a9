// A check of a TrueType file's structure made before stb_truetype reads it: that parser trusts
// every offset it finds, so a table directory pointing past the end must never reach it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform::text {

// Empty when the font's table directory and the tables the parser reads lie inside the bytes;
// otherwise what is wrong ("table 'glyf' runs past the end of the file").
std::string checkFontTables(std::span<const std::uint8_t> bytes);

}  // namespace platform::text
