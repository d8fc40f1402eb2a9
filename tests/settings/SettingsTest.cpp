// The settings reader: layering of the three files, typed reads that refuse to guess, broken
// files that are logged and left out, and the installed set the game reads.
#include "platform/settings/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/log/Log.h"
#include "tests/support/TempDir.h"

namespace {

using platform::Settings;
namespace fs = std::filesystem;

// Returns the path so that a test can write a layer and assign it to its source in one statement.
// The stream is a temporary, so it is flushed and closed at the end of that statement and the text
// is on disk before the caller loads it.
fs::path write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// A refused text fails the test with the parser's own message but still yields an empty set, so
// the caller never dereferences an empty result. The name "test.json" matters: the typed-read test
// looks for it in the warnings.
Settings parsed(const std::string& text) {
  std::string error;
  auto s = Settings::parse(text, "test.json", error);
  EXPECT_TRUE(s) << error;
  return s ? *s : Settings();
}

// The merge goes down to single leaves. "ads.netA.appId" passes from a0 through a1 to a2, while
// "bannerId" keeps b0 although both later files also hold a "netA" object without it.
TEST(Settings, LayersKeyByKeyDefaultsThenPlayerThenCommandLine) {
  testing_support::TempDir dir;
  Settings::Sources src;
  src.defaults = write(dir.path() / "defaults.json", R"({
    "backend": {"url": "", "titleId": "T0", "timeoutSeconds": 10},
    "ads": {"netA": {"appId": "a0", "bannerId": "b0"}}
  })");
  src.user = write(dir.path() / "user.json", R"({"backend": {"url": "http://127.0.0.1:1"},
    "ads": {"netA": {"appId": "a1"}}})");
  src.explicitFile = write(dir.path() / "cli.json", R"({"ads": {"netA": {"appId": "a2"}}})");
  const Settings s = Settings::load(src);
  EXPECT_EQ(s.text("backend.url"), "http://127.0.0.1:1");
  EXPECT_EQ(s.text("backend.titleId"), "T0");
  EXPECT_EQ(s.integer("backend.timeoutSeconds", 0), 10);
  EXPECT_EQ(s.text("ads.netA.appId"), "a2");
  EXPECT_EQ(s.text("ads.netA.bannerId"), "b0");
  // Only leaves are listed, under their full dotted path, sorted and once each, even though appId
  // stands in all three files.
  EXPECT_EQ(s.keys(),
            (std::vector<std::string>{"ads.netA.appId", "ads.netA.bannerId",
                                      "backend.timeoutSeconds", "backend.titleId", "backend.url"}));
}

TEST(Settings, TypedReadsAnswerTheFallbackAndNameKeyAndFileWhenTheValueDoesNotFit) {
  const Settings s = parsed(R"({"t": "x", "i": 30, "f": 30.0, "half": 2.5, "neg": -3,
    "big": 99999999999999999999, "huge": 1e300, "b": true, "list": ["p", "q"], "mixed": ["p", 1],
    "nul": null})");
  struct Case {
    const char* key;
    // Holding the read as a function delays it until the loop has opened a log capture; a value
    // computed in the table would have logged its warning too early. The results widen to one type
    // so that a single table serves every integer width.
    std::function<std::int64_t()> read;
    std::int64_t want;
    const char* warns;  // empty: no warning
  };
  // 30.0 counts as a whole number and 2.5 does not. A missing key gives the fallback silently,
  // while a key that is present but null warns. Range is checked against the explicit bounds or
  // those of the requested type: 30 fits int8_t, -3 does not fit unsigned, and
  // 99999999999999999999 lies beyond the int64_t maximum of about 9.2e18.
  const Case cases[] = {
      {"i", [&] { return s.integer("i", 7); }, 30, ""},
      {"f", [&] { return s.integer("f", 7); }, 30, ""},
      {"missing", [&] { return s.integer("missing", 7); }, 7, ""},
      {"half", [&] { return s.integer("half", 7); }, 7, "is a number, not a whole number"},
      {"t", [&] { return s.integer("t", 7); }, 7, "is a text, not a whole number"},
      {"neg", [&] { return s.integer<unsigned>("neg", 7u); }, 7, "outside the range 0 to"},
      {"i", [&] { return s.integer("i", 7, 1, 20); }, 7, "outside the range 1 to 20"},
      {"big", [&] { return s.integer<std::int64_t>("big", 7); }, 7, "outside the range"},
      {"huge", [&] { return s.integer<std::int64_t>("huge", 7); }, 7, "outside the range"},
      {"i", [&] { return s.integer<std::int8_t>("i", 7); }, 30, ""},
      {"b", [&] { return s.integer("b", 7); }, 7, "is a flag, not a whole number"},
      {"nul", [&] { return s.integer("nul", 7); }, 7, "is null"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case, so that a warning from one row can neither satisfy nor spoil
    // the next.
    engine::log::Capture log;
    EXPECT_EQ(c.read(), c.want) << c.key;
    if (*c.warns) {
      EXPECT_TRUE(log.contains(engine::log::Level::Warning, c.warns)) << c.key << log.dump();
      EXPECT_TRUE(log.contains("\"" + std::string(c.key) + "\" in test.json")) << log.dump();
    } else {
      EXPECT_TRUE(log.lines().empty()) << c.key << log.dump();
    }
  }
  engine::log::Capture log;
  EXPECT_EQ(s.text("t"), "x");
  EXPECT_EQ(s.text("i", "fb"), "fb");
  EXPECT_DOUBLE_EQ(s.number("half", 0), 2.5);
  EXPECT_DOUBLE_EQ(s.number("i", 0), 30.0);
  EXPECT_DOUBLE_EQ(s.number("t", 1.5), 1.5);
  EXPECT_TRUE(s.flag("b", false));
  EXPECT_TRUE(s.flag("t", true));
  EXPECT_EQ(s.texts("list"), (std::vector<std::string>{"p", "q"}));
  // One element of the wrong type discards the whole list; the valid "p" is not returned alone.
  EXPECT_TRUE(s.texts("mixed").empty());
  // The four are text of "i", number of "t", flag of "t" and texts of "mixed". The other reads fit
  // their values, including the integer 30 read as a number, and log nothing.
  EXPECT_EQ(log.count("settings: \""), 4) << log.dump();
  // "t" holds x and was misread twice above, so the log had two chances to leak the value.
  EXPECT_FALSE(log.contains("\"x\"")) << "values are never echoed: " << log.dump();
}

TEST(Settings, BrokenFilesAreRefusedWithTheFileAndTheLimitNamed) {
  std::string deep;
  // The bound is inclusive, so with a limit of 16 this opens 17 objects, one too many, and the
  // next line closes the same 17.
  for (int i = 0; i <= Settings::kMaxDepth; ++i) deep += "{\"k\":";
  deep += "1" + std::string(Settings::kMaxDepth + 1, '}');
  // Lists count towards the depth as well: one object around 16 lists makes 17 levels.
  std::string deepArray = "{\"k\":" + std::string(Settings::kMaxDepth, '[') +
                          std::string(Settings::kMaxDepth, ']') + "}";
  std::string okDepth;
  // Exactly at the limit: 15 opened objects plus the innermost {} make 16 levels, which must still
  // be accepted.
  for (int i = 0; i < Settings::kMaxDepth - 1; ++i) okDepth += "{\"k\":";
  okDepth += "{}" + std::string(Settings::kMaxDepth - 1, '}');
  struct Case {
    std::string text;
    const char* says;  // empty: accepted
  };
  // The 100000 open brackets are never closed, yet the answer must be the depth limit and not a
  // parse error, so depth has to be checked while reading. Dots are refused inside a key because
  // reads use them to separate levels: "a.b" could not be told from b inside a. The last row is a
  // single byte over the size limit.
  const Case cases[] = {
      {"{\"a\": ", "parse error"},
      {"{\"a\": 1e999}", "number overflow"},
      {"{\"a\": -1e999}", "number overflow"},
      {deep, "deeper than the limit of 16 levels"},
      {deepArray, "deeper than the limit of 16 levels"},
      {okDepth, ""},
      {std::string(100000, '['), "deeper than the limit of 16 levels"},
      {"[1, 2]", "top level must be an object, not a list"},
      {"\"text\"", "top level must be an object"},
      {"", "parse error"},
      {"{\"a.b\": 1}", "key \"a.b\" is empty or holds a dot"},
      {"{\"a\": {\"\": 1}}", "key \"a.\" is empty or holds a dot"},
      {"{\"a\": \"\\ud800\"}", "parse error"},
      {"{\"a\": 1} trailing", "parse error"},
      {"// a comment\n{\"a\": 1 /* here too */}", ""},
      {std::string(Settings::kMaxFileBytes + 1, ' '), "larger than the limit of 262144 bytes"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto s = Settings::parse(c.text, "f.json", error);
    if (!*c.says) {
      EXPECT_TRUE(s) << error;
      continue;
    }
    // Only the start of the text is printed, since some rows run to hundreds of thousands of
    // characters.
    EXPECT_FALSE(s) << c.text.substr(0, 60);
    EXPECT_NE(error.find("f.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// The three blocks share one set of sources and each changes only some of them, so their order
// matters: the second still relies on the valid defaults written here.
TEST(Settings, ABrokenOrMissingLayerIsLoggedOnceAndTheOthersStay) {
  testing_support::TempDir dir;
  engine::log::setConsole(engine::log::Console::Off);
  Settings::Sources src;
  src.defaults = write(dir.path() / "defaults.json", R"({"a": "d", "b": "d"})");
  // The number overflows, which rejects the whole file, so "a" must come from the defaults.
  src.user = write(dir.path() / "user.json", R"({"a": 1e999})");
  src.explicitFile = dir.path() / "nowhere.json";
  {
    engine::log::Capture log;
    const Settings s = Settings::load(src);
    EXPECT_EQ(s.text("a"), "d");
    EXPECT_EQ(log.count("user.json"), 1) << log.dump();
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "nowhere.json: no such file"))
        << log.dump();
    EXPECT_TRUE(log.contains("defaults from " + src.defaults.string())) << log.dump();
  }
  {
    // A player without a file of their own is the usual case: an information line only.
    src.user = dir.path() / "no-user.json";
    // Writing a file inside it is just a way to create the directory; the next line then names the
    // directory itself as the settings file.
    src.explicitFile = write(dir.path() / "dir" / "x", "");
    src.explicitFile = dir.path() / "dir";
    engine::log::Capture log;
    const Settings s = Settings::load(src);
    EXPECT_EQ(s.text("b"), "d");
    EXPECT_TRUE(log.contains(engine::log::Level::Info, "no player settings at")) << log.dump();
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "is a directory")) << log.dump();
  }
  {
    src.defaults = dir.path() / "missing-defaults.json";
    // A source that is not set is skipped without a log line, unlike a path that leads nowhere.
    // That leaves the missing defaults as the only thing to report, and as an error rather than a
    // warning.
    src.user.reset();
    src.explicitFile.reset();
    engine::log::Capture log;
    const Settings s = Settings::load(src);
    EXPECT_TRUE(s.keys().empty());
    EXPECT_EQ(s.integer("backend.timeoutSeconds", 10), 10);
    // The count also covers the fallback read just above, which must stay silent. It is an
    // assertion because the next line indexes the first entry.
    ASSERT_EQ(log.lines().size(), 1u) << log.dump();
    EXPECT_EQ(log.lines()[0].level, engine::log::Level::Error);
    EXPECT_TRUE(log.contains("missing-defaults.json: no such file")) << log.dump();
  }
}

// Whatever stands where the player's file belongs, the game starts at once on the defaults.
TEST(Settings, PipesDevicesAndHugeFilesInPlaceOfTheFileAreIgnoredAtOnce) {
  testing_support::TempDir dir;
  engine::log::setConsole(engine::log::Console::Off);
  const auto at = [&](const char* name) { return dir.path() / name; };
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here, so
  // the loader has to recognise the file type beforehand.
  ASSERT_EQ(::mkfifo(at("pipe.json").c_str(), 0600), 0);
  // Reached through a link, so the check must look at the target and not at the link; reading
  // /dev/zero would never come to an end.
  fs::create_symlink("/dev/zero", at("zero.json"));
  write(at("huge.json"), "{}");
  // Stretches the two-byte file to 20 GiB. The unsigned long long operand is needed because the
  // shift would overflow a 32-bit int.
  fs::resize_file(at("huge.json"), 20ull << 30);
  struct Case {
    fs::path file;
    const char* says;
  };
  const Case cases[] = {{at("pipe.json"), "is a named pipe"},
                        {at("zero.json"), "is a device"},
                        {"/dev/urandom", "is a device"},
                        {at("huge.json"), "over the limit of 262144 bytes"}};
  for (const auto& [file, says] : cases) {
    SCOPED_TRACE(file);
    Settings::Sources src;
    src.defaults = write(at("defaults.json"), R"({"a": "d"})");
    src.user = file;
    engine::log::Capture log;
    // Only the load is timed, on a clock that adjustments of the system time do not move.
    const auto start = std::chrono::steady_clock::now();
    const Settings s = Settings::load(src);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1);
    EXPECT_EQ(s.text("a"), "d");
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, says)) << log.dump();
  }
}

// Each scope puts back the set that was installed before it, so scopes must end in reverse order
// of creation. The first check also requires that no earlier test in the process left a set
// installed.
TEST(Settings, TheInstalledSetIsEmptyUntilOneIsInstalledAndNests) {
  EXPECT_TRUE(platform::settings().keys().empty());
  {
    platform::ScopedSettings outer(parsed(R"({"backend": {"url": "outer"}})"));
    EXPECT_EQ(platform::settings().text("backend.url"), "outer");
    {
      platform::ScopedSettings inner(parsed(R"({"backend": {"url": "inner"}})"));
      EXPECT_EQ(platform::settings().text("backend.url"), "inner");
    }
    EXPECT_EQ(platform::settings().text("backend.url"), "outer");
  }
  EXPECT_EQ(platform::settings().text("backend.url", "none"), "none");
}

TEST(Settings, ThePlayerFileFollowsTheBaseDirectoryRules) {
  const char* keepXdg = std::getenv("XDG_CONFIG_HOME");
  const char* keepHome = std::getenv("HOME");
  // The values are copied because setenv may invalidate what getenv returned. Afterwards the two
  // pointers serve only to tell a variable that was set from one that was not.
  const std::string xdg = keepXdg ? keepXdg : "", home = keepHome ? keepHome : "";
  struct Case {
    const char* xdg;  // null: unset
    const char* home;
    const char* want;  // null: none
  };
  // XDG_CONFIG_HOME counts only when it is an absolute path; unset, empty or relative, it gives
  // way to .config under HOME. With neither variable there is no player file at all.
  const Case cases[] = {
      {"/cfg", "/home/p", "/cfg/fletch/settings.json"},
      {nullptr, "/home/p", "/home/p/.config/fletch/settings.json"},
      {"", "/home/p", "/home/p/.config/fletch/settings.json"},
      {"relative/cfg", "/home/p", "/home/p/.config/fletch/settings.json"},
      {nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    const auto got = Settings::userFile();
    if (c.want)
      EXPECT_EQ(got.value_or("none"), fs::path(c.want));
    else
      EXPECT_FALSE(got) << *got;
  }
  // Restores the environment for later tests, and a variable that was unset becomes unset again
  // rather than empty. The loop uses EXPECT and not ASSERT, so a failing row still gets here.
  keepXdg ? setenv("XDG_CONFIG_HOME", xdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  keepHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

TEST(Settings, TheShippedDefaultsParse) {
  std::string error;
  const auto s = Settings::fromFile(fs::path(FLETCH_TEST_CONTENT_DIR) / "settings.json", error);
  ASSERT_TRUE(s) << error;
  // The fallback 0 lies outside the allowed range and differs from 587, so a missing or mistyped
  // port cannot pass unnoticed.
  EXPECT_EQ(s->integer("mail.smtpPort", 0, 1, 65535), 587);
}

}  // namespace

namespace {

// Other developers add keys as their services need them; the document must keep up.
TEST(SettingsDocs, EveryKeyOfTheShippedFileIsNamedInTheDocument) {
  std::string error;
  const auto s =
      platform::Settings::fromFile(fs::path(FLETCH_TEST_CONTENT_DIR) / "settings.json", error);
  ASSERT_TRUE(s) << error;
  std::ifstream in(fs::path(FLETCH_TEST_SOURCE_DIR) / "docs" / "settings.md");
  ASSERT_TRUE(in) << "docs/settings.md is missing";
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With no keys the loop below would check nothing and the test would pass.
  ASSERT_FALSE(s->keys().empty());
  // The search includes the backticks and the cell borders, as in "| `mail.smtpPort` |", so a
  // mention in running text or as part of a longer key does not count.
  for (const auto& key : s->keys())
    EXPECT_NE(doc.find("| `" + key + "` |"), std::string::npos)
        << "content/settings.json has the key \"" << key
        << "\" but docs/settings.md does not name it: whoever adds a setting adds its row "
           "(key, type, default, meaning) to the table of its group in docs/settings.md";
}

}  // namespace

// Each chain is resolved by itself: the empty push.url gives way to the backend's address while
// push.caFile still wins over the backend's. When no key of the chain exists the result is an
// empty text.
TEST(Settings, AnEmptyEntryFallsToTheNextKeyOfTheChain) {
  const Settings s = parsed(R"({"push": {"url": "", "caFile": "push.pem"},
    "backend": {"url": "https://127.0.0.1:8443", "caFile": "backend.pem"}})");
  EXPECT_EQ(s.firstText({"push.url", "backend.url"}), "https://127.0.0.1:8443");
  EXPECT_EQ(s.firstText({"push.caFile", "backend.caFile"}), "push.pem");
  EXPECT_EQ(s.firstText({"push.appId", "backend.appId"}), "");
}
