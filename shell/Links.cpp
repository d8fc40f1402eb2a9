// One opener for the run, made from the store settings in force.
#include "shell/Links.h"

#include <cctype>
#include <memory>
#include <string>

#include "engine/log/Log.h"
#include "platform/settings/Settings.h"

namespace shell {

namespace {

// Sends links through one opener, built on first use and kept in a function-local static. It is
// rebuilt when the store page settings change or a new launch function is set. openStoreSearch
// turns the maker's name into a market link and hands it to openLink, which logs the request and
// returns the opener's result.
struct OpenerState {
  platform::device::Launch launch;
  platform::device::StoreLinks store;
  std::unique_ptr<platform::device::LinkOpener> opener;
};

OpenerState& state() {
  static OpenerState s;
  return s;
}

// The opener for the store pages the settings name now (tests install settings of their own).
platform::device::LinkOpener& opener() {
  OpenerState& s = state();
  const platform::Settings& settings = platform::settings();
  platform::device::StoreLinks store{settings.text("store.detailsUrl"),
                                     settings.text("store.searchUrl")};
  if (!s.opener || store.detailsPage != s.store.detailsPage ||
      store.searchPage != s.store.searchPage) {
    // Keep a copy for the next comparison before the local one is moved into the opener.
    s.store = store;
    s.opener = std::make_unique<platform::device::LinkOpener>(
        std::move(store), s.launch ? s.launch : platform::device::launchXdgOpen);
  }
  return *s.opener;
}

std::string percentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // unsigned char keeps bytes above 127 from going negative, which isalnum and the hex index both
  // need.
  for (unsigned char ch : text) {
    if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      // A space is byte 32: 32 >> 4 is 2 and 32 & 15 is 0, giving %20.
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

}  // namespace

void setLinkLaunch(platform::device::Launch launch) {
  state().launch = std::move(launch);
  // The built opener holds the old launch, so it is dropped and the next link makes a new one.
  state().opener.reset();
}

bool openLink(std::string_view url, std::string_view caller) {
  engine::log::info(std::string(caller) + ": asks to open " + std::string(url));
  return opener().open(url);
}

bool storeSearchWorks() {
  const platform::Settings& settings = platform::settings();
  const std::string name = settings.text("game.makerStoreName");
  std::string why;
  return !name.empty() &&
         platform::device::resolveLink(
             "market://search?q=pub:" + percentEncode(name),
             {settings.text("store.detailsUrl"), settings.text("store.searchUrl")}, &why)
             .has_value();
}

bool openStoreSearch(std::string_view caller) {
  const std::string name = platform::settings().text("game.makerStoreName");
  if (name.empty()) {
    engine::log::warning(std::string(caller) +
                         ": no maker store name in the settings (game.makerStoreName); "
                         "the store search is not opened");
    return false;
  }
  return openLink("market://search?q=pub:" + percentEncode(name), caller);
}

}  // namespace shell
