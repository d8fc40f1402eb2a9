// Depth is checked by a scan before parsing, because the parser itself recurses once per level.
#include "platform/net/JsonAnswer.h"

namespace platform {
namespace {

bool nestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

std::optional<nlohmann::json> parseJsonAnswer(std::string_view text, std::string& error,
                                              int maxDepth) {
  if (!nestingWithin(text, maxDepth)) {
    error = "nested deeper than " + std::to_string(maxDepth) + " levels";
    return std::nullopt;
  }
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    error = text.empty() ? "empty answer" : "not valid JSON";
    return std::nullopt;
  }
  return value;
}

std::string baseAddress(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

WebCall jsonPost(std::string url, const nlohmann::json& body, std::string caFile,
                 const std::string& bearer) {
  WebCall call;
  call.url = std::move(url);
  call.method = "POST";
  // Text from outside (a command-line value) may not be UTF-8; it must not throw here.
  call.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  call.caFile = std::move(caFile);
  call.headers = {"Content-Type: application/json", "Accept: application/json"};
  if (!bearer.empty()) call.headers.push_back("Authorization: Bearer " + bearer);
  return call;
}

DownloadLimits serviceLimits(std::chrono::milliseconds connectTimeout,
                             std::chrono::milliseconds totalTimeout, std::size_t maxBytes) {
  DownloadLimits limits;
  limits.connectTimeout = connectTimeout;
  limits.totalTimeout = totalTimeout;
  limits.maxBytes = maxBytes;
  limits.maxRedirects = 0;
  return limits;
}

std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace platform
