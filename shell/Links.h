// Links the game opens (store pages, the store search, offers): only http(s) links and the
// store's own links, which become the https store pages from settings, reach the platform's
// opener; everything else is refused. Every opened link is logged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The platform's opener; true when it took the link. Without one, links are only logged.
using LinkOpener = std::function<bool(const std::string& url)>;
void setLinkOpener(LinkOpener opener);

// The link as the desktop opens it, or nothing when it is not one the game may open.
std::optional<std::string> desktopLink(std::string_view url);

bool openLink(std::string_view url, std::string_view caller);
// The store's search for the maker's other games.
bool openStoreSearch(std::string_view caller);

}  // namespace shell
