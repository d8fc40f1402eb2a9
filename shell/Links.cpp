// Store link mapping and the checks every link passes before it leaves the game.
#include "shell/Links.h"

#include <algorithm>
#include <cctype>

#include "engine/log/Log.h"
#include "shell/ShellSettings.h"

namespace shell {

namespace {

LinkOpener& opener() {
  static LinkOpener o;
  return o;
}

bool allOf(std::string_view s, std::string_view extra) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [extra](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || extra.find(ch) != std::string_view::npos;
  });
}

std::string fill(std::string page, std::string_view key, std::string_view value) {
  const auto at = page.find(key);
  if (at != std::string::npos) page.replace(at, key.size(), value);
  return page;
}

bool isWeb(std::string_view url) {
  if (!url.starts_with("https://") && !url.starts_with("http://")) return false;
  // No spaces or control bytes: the opener gets exactly one clean argument.
  return std::none_of(url.begin(), url.end(),
                      [](char ch) { return static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f; });
}

std::string percentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : text) {
    if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == ':') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

}  // namespace

ShellSettings& shellSettings() {
  static ShellSettings s;
  return s;
}

void setLinkOpener(LinkOpener o) {
  opener() = std::move(o);
}

std::optional<std::string> desktopLink(std::string_view url) {
  constexpr std::string_view details = "market://details?id=";
  constexpr std::string_view search = "market://search?q=";
  std::string mapped;
  if (url.starts_with(details)) {
    const std::string_view id = url.substr(details.size());
    if (!allOf(id, "._")) return std::nullopt;  // a package id, nothing else
    mapped = fill(shellSettings().storeAppPage, "{id}", id);
  } else if (url.starts_with(search)) {
    const std::string_view query = url.substr(search.size());
    if (!allOf(query, "-._~:%+")) return std::nullopt;  // already encoded
    mapped = fill(shellSettings().storeSearchPage, "{query}", query);
  } else {
    mapped = std::string(url);
  }
  if (!isWeb(mapped)) return std::nullopt;
  return mapped;
}

bool openLink(std::string_view url, std::string_view caller) {
  const auto link = desktopLink(url);
  if (!link) {
    engine::log::warning(std::string(caller) +
                         ": link refused (only web and store links open): " + std::string(url));
    return false;
  }
  engine::log::info(std::string(caller) + ": opening link " + *link);
  if (!opener()) {
    engine::log::info(std::string(caller) + ": no link opener on this platform; link not opened");
    return false;
  }
  return opener()(*link);
}

bool openStoreSearch(std::string_view caller) {
  return openLink("market://search?q=pub:" + percentEncode(shellSettings().storeName), caller);
}

}  // namespace shell
