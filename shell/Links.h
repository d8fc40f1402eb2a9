// Links the game opens (store pages, the store search, offers) go to the platform's opener,
// which lets out only web pages: http(s) links as they are and the store's own links mapped to
// the store's web pages from settings. Every link opened or refused is logged.
#pragma once

#include <string_view>

#include "platform/device/LinkOpener.h"

namespace shell {

bool openLink(std::string_view url, std::string_view caller);
// The store's search for the maker's other games (the setting game.makerStoreName).
bool openStoreSearch(std::string_view caller);
// Whether the store search would open a page: the maker's store name and the store's search
// page pattern are both in the settings.
bool storeSearchWorks();

// What starts the browser; tests hand in their own. Empty: the desktop's opener.
void setLinkLaunch(platform::device::Launch launch);

}  // namespace shell
