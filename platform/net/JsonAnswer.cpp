// Depth is checked by a scan before parsing, because the parser itself recurses once per level.
#include "platform/net/JsonAnswer.h"

#include <cctype>

namespace platform {
namespace {

// Helpers for talking to a JSON service: they vet its address, build the POST and its limits, and
// read the answer. They share no state, and bad input comes back as false or an empty optional,
// with a reason from the address check and the parser. This scan runs ahead of the parser and
// counts open brackets outside strings: with maxDepth 2, [[1]] passes and [[[1]]] stops at the
// third bracket. Unmatched closers are left for the parser to reject.
bool nestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        // The character after a backslash is skipped whatever it is, so an escaped quote does not
        // end the string and brackets after it stay uncounted.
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
  // With exceptions off, a syntax error gives a discarded value instead of a throw; empty text
  // ends up there too.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    error = text.empty() ? "empty answer" : "not valid JSON";
    return std::nullopt;
  }
  return value;
}

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool loopbackHost(const std::string& host) {
  if (host == "localhost" || host == "localhost." || host == "[::1]") return true;
  // 127.a.b.c, four decimal parts of at most three digits each
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  std::size_t digits = 0;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && ++digits <= 3) {
      continue;
    } else {
      return false;
    }
  }
  // The pending digits matter: 127.0.0. has three dots but no last part.
  return parts == 3 && digits > 0;
}

}  // namespace

bool serviceAddressAllowed(std::string_view url, std::string& why) {
  const std::size_t schemeEnd = url.find("://");
  const std::string scheme = lower(url.substr(0, schemeEnd));
  if (schemeEnd == std::string_view::npos || (scheme != "https" && scheme != "http")) {
    why = "only https addresses are used (plain http only for a server on this machine)";
    return false;
  }
  std::string_view authority = url.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // What stands before the last @ is user information, not the host: localhost@other must be
  // judged as other.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // An IPv6 host has colons of its own, so it is cut after its bracket, not at the first colon:
  // [::1]:8080 gives [::1], and localhost:8080 gives localhost.
  if (host.starts_with('[')) {
    host =
        host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) {
    why = "the address names no host";
    return false;
  }
  if (scheme == "https" || loopbackHost(lower(host))) return true;
  why =
      "plain http would send the session in clear; it is only for a development server on "
      "this machine (127.0.0.1, ::1 or localhost): use https";
  return false;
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
  // serviceAddressAllowed judges only the URL it is given; the target of a redirect would not have
  // been through it.
  limits.maxRedirects = 0;
  return limits;
}

// Nothing comes back for a non-object, a missing key or a value of another type, so a caller can
// tell these from an empty string. The type is tested first because get would throw on a mismatch.
std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace platform
