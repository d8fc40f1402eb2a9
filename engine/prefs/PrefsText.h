// Small text helpers for the store's log lines: keys come from outside, so they are quoted
// with control characters escaped before they reach a log line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace engine::prefs_text {

inline std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '\'' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

}  // namespace engine::prefs_text
