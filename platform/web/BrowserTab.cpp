// Links in the browser build: the page is already in a browser, so a link opens in a new tab
// (there is no xdg-open to start). Nothing is left to collect, hence no child id.
#include <emscripten.h>

#include "platform/device/LinkOpener.h"

// 0 when the browser would not open one. With "noopener" the page gets no handle to the tab,
// so a pop-up blocker that drops it quietly cannot be told apart from success.
EM_JS(int, fletch_open_tab, (const char* url), {
  try {
    window.open(UTF8ToString(url), '_blank', 'noopener');
    return 1;
  } catch (e) {
    return 0;
  }
});

namespace platform::device {

pid_t launchXdgOpen(const std::string& url, std::string* why) {
  if (fletch_open_tab(url.c_str()) == 0) {
    *why = "the browser refused to open a new tab";
    return -1;
  }
  return 0;
}

}  // namespace platform::device
