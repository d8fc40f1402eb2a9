// Link checks, store link mapping, and collecting the opener child processes.
#include "platform/device/LinkOpener.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/log/Log.h"

namespace platform::device {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// No spaces or control bytes: the address must reach the browser exactly as checked.
bool plainText(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

// A web address with a host: "http://" or "https://", then at least one character before any
// '/', '?' or '#'.
bool webAddress(std::string_view s, bool httpsOnly) {
  std::size_t after = 0;
  if (startsWithNoCase(s, "https://"))
    after = 8;
  else if (!httpsOnly && startsWithNoCase(s, "http://"))
    after = 7;
  else
    return false;
  const std::size_t hostEnd = s.find_first_of("/?#", after);
  return (hostEnd == std::string_view::npos ? s.size() : hostEnd) > after && plainText(s);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form-style decoding: '+' is a space and '%' needs two hex digits after it, so "a%2Bb+c" gives
// "a+b c", while "50%" or "%4" gives nothing. The result can hold any byte value, so it has to be
// checked or encoded again before use.
std::optional<std::string> percentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = hexValue(s[i + 1]);
      const int lo = hexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += char(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string percentEncode(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : s) {
    // Unsigned, so that u >> 4 stays within 0..15 for bytes above 0x7F: 0xC3 becomes "%C3".
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
        u == '.' || u == '_' || u == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  return out;
}

// The value of `key` in a query string ("id=a&x=b"), raw.
std::optional<std::string_view> queryValue(std::string_view query, std::string_view key) {
  // Takes one "key=value" pair per turn. Looking for "x" in "id=a&x=b", the first turn sees "id=a"
  // and drops five characters, the second sees "x=b" and returns "b". The first match wins, a pair
  // without '=' is skipped, and "x=" gives an empty value rather than nothing.
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == key) return pair.substr(eq + 1);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

bool packageId(std::string_view id) {
  return !id.empty() && id.size() <= 255 && std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_';
  });
}

std::optional<std::string> fill(const std::string& pattern, std::string_view slot,
                                const std::string& value, std::string* why) {
  const std::size_t at = pattern.find(slot);
  if (!webAddress(pattern, true) || at == std::string::npos) {
    *why =
        "the store's web page pattern is missing or not an https address with " + std::string(slot);
    return std::nullopt;
  }
  std::string out = pattern;
  // Encoding keeps a '&', '/' or '#' in the value from changing the structure of the address. Only
  // the first slot in the pattern is replaced.
  out.replace(at, slot.size(), percentEncode(value));
  return out;
}

struct StoreForm {
  std::string_view prefix;  // after "market://"
  std::string_view key;
  std::string_view slot;
  // A pointer to member: the constant table names which pattern to read, while the StoreLinks
  // object arrives with each call.
  std::string StoreLinks::*pattern;
  bool isPackage;
};
constexpr StoreForm kStoreForms[] = {
    {"details?", "id", "{id}", &StoreLinks::detailsPage, true},
    {"search?", "q", "{query}", &StoreLinks::searchPage, false},
};

}  // namespace

std::optional<std::string> resolveLink(std::string_view link, const StoreLinks& store,
                                       std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  if (!plainText(link)) {
    *why = "it holds spaces or control characters";
    return std::nullopt;
  }
  if (webAddress(link, false)) return std::string(link);
  if (!startsWithNoCase(link, "market://")) {
    *why = "only http, https and store links are opened";
    return std::nullopt;
  }
  const std::string_view rest = link.substr(9);
  for (const StoreForm& form : kStoreForms) {
    if (!rest.starts_with(form.prefix)) continue;
    const auto raw = queryValue(rest.substr(form.prefix.size()), form.key);
    const auto value = raw ? percentDecode(*raw) : std::nullopt;
    if (!value || value->empty() || (form.isPackage && !packageId(*value))) {
      *why = "the store link's " + std::string(form.key) + " is missing or malformed";
      return std::nullopt;
    }
    return fill(store.*form.pattern, form.slot, *value, why);
  }
  *why = "only store pages and store searches are opened";
  return std::nullopt;
}

LinkOpener::LinkOpener(StoreLinks store, Launch launch)
    : store_(std::move(store)), launch_(std::move(launch)) {}

LinkOpener::~LinkOpener() {
  // Openers still running are left to finish; init collects them once we are gone.
  reap();
}

bool LinkOpener::open(std::string_view link) {
  reap();
  std::string why;
  const auto url = resolveLink(link, store_, &why);
  if (!url) {
    engine::log::warning("link not opened: \"" + std::string(link) + "\": " + why);
    return false;
  }
  const pid_t pid = launch_(*url, &why);
  if (pid < 0) {
    engine::log::warning("link not opened: " + *url + ": " + why);
    return false;
  }
  engine::log::info("link opened: " + *url);
  // Only positive ids are kept: waitpid with 0 would collect any child in our process group, not
  // one particular opener.
  if (pid > 0) children_.push_back({pid, *url});
  return true;
}

void LinkOpener::reap() {
  std::erase_if(children_, [](const Child& c) {
    int status = 0;
    // 0 means still running, so the entry stays. An error such as ECHILD drops the entry without a
    // warning, since no exit status is known. An opener ended by a signal is logged with status
    // -1.
    const pid_t done = waitpid(c.pid, &status, WNOHANG);
    if (done == 0) return false;
    if (done == c.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      engine::log::warning("the desktop could not open " + c.url + " (opener status " +
                           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    return true;  // finished, or not our child any more
  });
}

}  // namespace platform::device
