// Opens links in the desktop's browser. Only web pages go out: http(s) links as they are, and
// the store's own links ("market://details?id=..." and "market://search?q=...") mapped to the
// store's web pages by patterns from settings. Anything else is refused with a log line.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::device {

// Patterns are https addresses with "{id}" or "{query}" where the value goes (percent-encoded),
// such as "https://store.example/app/{id}". An empty or non-https pattern maps nothing.
struct StoreLinks {
  std::string detailsPage;
  std::string searchPage;
};

// The web address a link opens, or nothing with the reason in `why`.
std::optional<std::string> resolveLink(std::string_view link, const StoreLinks& store,
                                       std::string* why);

// Starts the opener for one address; returns the child's id, or -1 with the reason.
using Launch = std::function<pid_t(const std::string& url, std::string* why)>;

// posix_spawnp("xdg-open", {"xdg-open", url}): no shell, the address is one argument as it is,
// and the environment is openerEnvironment's, not the game's.
pid_t launchXdgOpen(const std::string& url, std::string* why);

// The "NAME=value" entries of `from` that a desktop opener and the browser it starts need (the
// display and session, locale, home, path, the desktop's own choices), and nothing else: no
// variable of the game's reaches them.
std::vector<std::string> openerEnvironment(char** from);

class LinkOpener {
 public:
  explicit LinkOpener(StoreLinks store, Launch launch = launchXdgOpen);
  ~LinkOpener();
  LinkOpener(const LinkOpener&) = delete;
  LinkOpener& operator=(const LinkOpener&) = delete;

  // Main thread. Logs every link opened or refused; true when the opener was started.
  bool open(std::string_view link);

  // Collects openers that have finished (never waits), logging the ones that failed. open()
  // calls it too; calling it once a frame keeps no finished child around.
  void reap();
  std::size_t running() const { return children_.size(); }

 private:
  struct Child {
    pid_t pid;
    std::string url;
  };
  StoreLinks store_;
  Launch launch_;
  std::vector<Child> children_;
};

}  // namespace platform::device
