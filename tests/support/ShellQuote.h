// Quoting for the few tests that start the game through a shell line: the build tree may sit in a
// folder whose name has spaces or quotes in it.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// One shell word that stands for exactly `s`.
inline std::string shellQuote(std::string_view s) {
  std::string out = "'";
  for (const char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

// LSAN_OPTIONS naming the system libraries' suppressions, as a shell assignment; the sanitizer's
// own option parser needs the path quoted again when it holds a space.
inline std::string lsanSystemSuppressions(std::string_view sourceDir) {
  return "LSAN_OPTIONS=" + shellQuote("suppressions=\"" + std::string(sourceDir) +
                                      "/tests/render/lsan-system.supp\"");
}

}  // namespace testing_support
