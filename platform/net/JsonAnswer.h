// Reading a JSON answer from a server we do not control: bounded nesting, no exceptions, and
// an error text a person can act on instead of a crash.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Deep enough for any answer our services give; shallow enough that the recursive parser
// cannot run out of stack on a hostile "[[[[...".
inline constexpr int kJsonAnswerDepth = 32;

// The parsed value, or nothing with the reason in error.
std::optional<nlohmann::json> parseJsonAnswer(std::string_view text, std::string& error,
                                              int maxDepth = kJsonAnswerDepth);

// The text member `key` of an object, or nothing when absent or not text.
std::optional<std::string> textMember(const nlohmann::json& object, const char* key);

}  // namespace platform
