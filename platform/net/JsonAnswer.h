// Talking JSON to a service: the POST every call makes, limits that refuse redirects, and
// reading an answer from a server we do not control (bounded nesting, no exceptions).
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/WebDownload.h"

namespace platform {

// Deep enough for any answer our services give; shallow enough that the recursive parser
// cannot run out of stack on a hostile "[[[[...".
inline constexpr int kJsonAnswerDepth = 32;

// The parsed value, or nothing with the reason in error.
std::optional<nlohmann::json> parseJsonAnswer(std::string_view text, std::string& error,
                                              int maxDepth = kJsonAnswerDepth);

// The text member `key` of an object, or nothing when absent or not text.
std::optional<std::string> textMember(const nlohmann::json& object, const char* key);

// A settings address as a base for request paths: without its trailing slashes.
std::string baseAddress(std::string url);

// Whether a service (backend, push, mail relay) may be spoken to at `url`: https anywhere, plain
// http only to this machine (127.0.0.0/8, ::1, localhost), since it carries sessions and tokens
// in clear. On refusal says why, for a person.
bool serviceAddressAllowed(std::string_view url, std::string& why);

// A JSON body posted to url; with a bearer secret (a session, a device token) in its header.
WebCall jsonPost(std::string url, const nlohmann::json& body, std::string caFile,
                 const std::string& bearer = {});

// Limits for a service call: a redirect would carry the bearer header elsewhere, so none is
// followed.
DownloadLimits serviceLimits(std::chrono::milliseconds connectTimeout,
                             std::chrono::milliseconds totalTimeout, std::size_t maxBytes);

}  // namespace platform
