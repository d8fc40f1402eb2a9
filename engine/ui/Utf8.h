// Small UTF-8 helpers for typed text: validation, length in code points, removing the last one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::ui::utf8 {

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or values past
// U+10FFFF.
bool valid(std::string_view s);
// Code points in valid UTF-8 (what a player counts as characters, near enough).
std::size_t length(std::string_view s);
// The first `count` code points of valid UTF-8.
std::string_view prefix(std::string_view s, std::size_t count);
// Removes the last code point; nothing when empty.
void popBack(std::string& s);

}  // namespace engine::ui::utf8
