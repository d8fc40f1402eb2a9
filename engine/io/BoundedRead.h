// Reading files that come from outside the program (scene files, pointer scripts, sound tables,
// settings) without ever throwing: each failure, each limit hit, comes back as a message.
#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine::io {

// Far above anything hand-written content nests; low enough that every recursive walk over a
// parsed document (copies, error dumps, the loaders themselves) stays well inside the stack.
inline constexpr int kMaxJsonDepth = 100;

// The whole file, or nothing with the reason in `problem`: missing, a directory or another
// non-file, unreadable, or larger than maxBytes (the limit is named).
std::optional<std::string> readFile(const std::filesystem::path& file, std::size_t maxBytes,
                                    std::string& problem);

struct JsonResult {
  nlohmann::json value;
  std::string problem;  // empty when the text parsed
  bool ok() const { return problem.empty(); }
};

// Parses JSON text. Syntax errors ("line 3, column 5: ..."), numbers no double can hold and
// nesting deeper than maxDepth all become a problem; nothing is thrown.
JsonResult parseJson(std::string_view text, bool allowComments = true,
                     int maxDepth = kMaxJsonDepth);

// A short form of a value for a message: at most maxChars of its JSON text.
std::string brief(const nlohmann::json& value, std::size_t maxChars = 60);

}  // namespace engine::io
