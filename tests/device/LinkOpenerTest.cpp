// Which links go out and as what address, and the real opener child: one argument, no shell,
// reaped when done.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/log/Log.h"
#include "platform/device/LinkOpener.h"
#include "tests/support/TempDir.h"

using platform::device::LinkOpener;
using platform::device::resolveLink;
using platform::device::StoreLinks;

namespace {

// Checks links in two stages: resolveLink turns a link into an address or a reason for refusing
// it, and LinkOpener hands the address to a launcher. One test replaces the launcher with a
// lambda; the fixtures let a real child run a script placed first on PATH, which writes what it
// received to a file. That child runs alongside the test, so waitForChildren has to come before
// the file is read.
const StoreLinks kStore{"https://store.example/app/{id}", "https://store.example/search?q={query}"};

TEST(LinkOpener, OnlyWebPagesAndStoreLinksResolve) {
  // Store values are decoded, then encoded again: "pub:Maker+Games" becomes "pub:Maker Games" and
  // goes out as "pub%3AMaker%20Games". An escaped "&" therefore stays inside the query instead of
  // starting a new parameter, while a real one, as in "&hl=en", ends the value and the rest is
  // dropped.
  const struct {
    const char* link;
    const char* opens;  // null: refused
  } cases[] = {
      {"https://example.com/page?x=1#top", "https://example.com/page?x=1#top"},
      {"HTTP://example.com", "HTTP://example.com"},
      {"market://details?id=com.maker.bowgame", "https://store.example/app/com.maker.bowgame"},
      {"market://details?id=com.maker.game&hl=en", "https://store.example/app/com.maker.game"},
      {"market://search?q=Maker%20Games", "https://store.example/search?q=Maker%20Games"},
      {"market://search?q=pub:Maker+Games&c=apps",
       "https://store.example/search?q=pub%3AMaker%20Games"},
      {"market://search?q=a%26b%3Dc", "https://store.example/search?q=a%26b%3Dc"},
      {"market://details?id=../../etc", nullptr},
      {"market://details?id=a%2Fb", nullptr},
      {"market://details?id=", nullptr},
      {"market://details", nullptr},
      {"market://search?q=%zz", nullptr},
      {"market://launch?id=x", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"--help", nullptr},
      {"https://", nullptr},
      {"https:///path", nullptr},
      {"https://example.com/a b", nullptr},
      {"https://example.com/\n--x", nullptr},
      {"ftp://example.com", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    std::string why;
    const auto got = resolveLink(c.link, kStore, &why);
    if (c.opens) {
      ASSERT_TRUE(got) << why;
      EXPECT_EQ(*got, c.opens);
    } else {
      EXPECT_FALSE(got) << *got;
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(LinkOpener, StoreLinksNeedAnHttpsPatternWithItsSlot) {
  // In turn: no pattern at all, plain http, no {id} slot, and a scheme that is not a web one. The
  // empty search patterns play no part, since the link asks for a details page.
  for (const StoreLinks& bad :
       {StoreLinks{}, StoreLinks{"http://store.example/{id}", ""},
        StoreLinks{"https://store.example/app", ""}, StoreLinks{"file:///{id}", ""}}) {
    SCOPED_TRACE(bad.detailsPage);
    std::string why;
    EXPECT_FALSE(resolveLink("market://details?id=com.maker.game", bad, &why));
    // The id itself is valid, so the reason must blame the pattern and not the link.
    EXPECT_NE(why.find("pattern"), std::string::npos) << why;
  }
}

TEST(LinkOpener, EveryLinkIsLoggedOpenedOrRefused) {
  std::vector<std::string> launched;
  // Records the address and returns pid 0, so no process is started.
  LinkOpener opener(kStore, [&](const std::string& url, std::string*) {
    launched.push_back(url);
    return pid_t(0);
  });
  engine::log::Capture log;
  EXPECT_TRUE(opener.open("market://details?id=com.maker.game"));
  EXPECT_FALSE(opener.open("file:///etc/passwd"));
  // Comparing the whole list also proves that the refused link never reached the launcher.
  EXPECT_EQ(launched, std::vector<std::string>{"https://store.example/app/com.maker.game"});
  EXPECT_TRUE(log.contains(engine::log::Level::Info,
                           "link opened: https://store.example/app/com.maker.game"));
  EXPECT_TRUE(log.contains(engine::log::Level::Warning, "link not opened: \"file:///etc/passwd\""));
}

// A stand-in opener on PATH records its arguments, one per line.
class RealOpener : public ::testing::Test {
 protected:
  // The script must exist and be executable before PATH points at it. exitCode() is virtual and is
  // called here rather than in a constructor, so a derived fixture's value ends up in the script.
  void SetUp() override {
    engine::log::setConsole(engine::log::Console::Off);
    const auto stub = dir_.path() / "xdg-open";
    // Each argument gets its own line, so an address split in two would show up as two entries in
    // recorded().
    std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                        << record().string() << "'\nexit " << exitCode() << "\n";
    chmod(stub.c_str(), 0755);
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    // Put in front so the stub is found before any installed xdg-open; the rest stays because the
    // scripts may need commands from it, such as env.
    setenv("PATH", (dir_.path().string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }
  virtual int exitCode() const { return 0; }
  std::filesystem::path record() const { return dir_.path() / "args.txt"; }
  // Gives an empty list when the script never ran, since the file cannot be opened.
  std::vector<std::string> recorded() const {
    std::ifstream in(record());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Polls for up to 500 × 10 ms, about five seconds, then returns without failing, so a test that
  // cares must check running() itself.
  void waitForChildren(LinkOpener& opener) {
    for (int i = 0; i < 500 && opener.running() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      opener.reap();
    }
  }

  testing_support::TempDir dir_;
  std::string oldPath_;
};

TEST_F(RealOpener, TheAddressArrivesAsOneArgumentUntouchedByAnyShell) {
  const auto marker = dir_.path() / "ran";
  // ${IFS} stands in for a space, which resolveLink would refuse. If a shell ever evaluated the
  // address, touch would create the marker file.
  const std::string url = "https://example.com/?q=a;touch${IFS}" + marker.string() +
                          "&b=$(touch${IFS}" + marker.string() + ")|`id`";
  LinkOpener opener(kStore);
  ASSERT_TRUE(opener.open(url));
  waitForChildren(opener);
  EXPECT_EQ(opener.running(), 0u);
  EXPECT_EQ(recorded(), std::vector<std::string>{url});
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// A stand-in opener that writes down the environment it was given.
class EnvironmentOpener : public RealOpener {
 protected:
  void SetUp() override {
    RealOpener::SetUp();
    // Truncating keeps the mode bits set by the base SetUp, so the new script is still executable.
    std::ofstream(dir_.path() / "xdg-open", std::ios::trunc)
        << "#!/bin/sh\nenv > '" << record().string() << "'\n";
  }
};

TEST_F(EnvironmentOpener, TheOpenerGetsTheDesktopsVariablesAndNoneOfTheGames) {
  // The optional tells an unset variable from an empty one, so the end of the test can unset it
  // again. Values are copied because a later setenv may invalidate the pointer from getenv.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"DISPLAY", "LC_ALL", "HOME"}) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  setenv("FLETCH_SMTP_PASSWORD", "hunter2-secret", 1);
  setenv("FLETCH_CONTENT_DIR", "/somewhere", 1);
  setenv("DISPLAY", ":93", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("HOME", "/home/player", 1);
  // Has no game prefix, so a filter that removed only FLETCH_ names would still let it through and
  // fail the test.
  setenv("SOMETHING_ELSE", "x", 1);
  LinkOpener opener(kStore);
  ASSERT_TRUE(opener.open("https://example.com/"));
  waitForChildren(opener);
  const std::vector<std::string> env = recorded();
  auto has = [&](const std::string& entry) {
    return std::find(env.begin(), env.end(), entry) != env.end();
  };
  EXPECT_TRUE(has("DISPLAY=:93"));
  EXPECT_TRUE(has("LC_ALL=C.UTF-8"));
  EXPECT_TRUE(has("HOME=/home/player"));
  EXPECT_TRUE(has("PATH=" + dir_.path().string() + ":" + oldPath_));
  for (const std::string& entry : env) {
    EXPECT_EQ(entry.find("FLETCH_"), std::string::npos) << entry;
    // Searches the whole entry, so the value is caught even if it was passed on under another
    // name.
    EXPECT_EQ(entry.find("hunter2-secret"), std::string::npos) << entry;
    EXPECT_FALSE(entry.starts_with("SOMETHING_ELSE=")) << entry;
  }
  unsetenv("FLETCH_SMTP_PASSWORD");
  unsetenv("FLETCH_CONTENT_DIR");
  unsetenv("SOMETHING_ELSE");
  for (const auto& [name, value] : saved) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

// Changes only the script's exit status; the inherited SetUp writes it into the stub.
class FailingOpener : public RealOpener {
  int exitCode() const override { return 3; }
};

TEST_F(FailingOpener, AnOpenerThatFailsIsReapedAndLogged) {
  engine::log::Capture log;
  LinkOpener opener(kStore);
  // True even though the script exits with 3: open reports that the opener was started, and its
  // status is known only once it is reaped.
  ASSERT_TRUE(opener.open("https://example.com/"));
  waitForChildren(opener);
  EXPECT_EQ(opener.running(), 0u);
  EXPECT_TRUE(log.contains(engine::log::Level::Warning, "opener status 3")) << log.dump();
}

}  // namespace
