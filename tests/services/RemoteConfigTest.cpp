// The start-up login and title data against tools/dev-backend: which flags each title data
// sets, where a malformed value stops, and that every outcome lets the start-up scene go on.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "platform/backend/HttpBackend.h"
#include "platform/events/MainQueue.h"
#include "platform/net/JsonAnswer.h"
#include "platform/settings/Settings.h"
#include "services/RemoteConfigManager.h"
#include "services/RemoteFlags.h"
#include "shell/GetDeviceId.h"
#include "tests/support/DevBackend.h"

using namespace services;
using testing_support::DevBackend;
using testing_support::pumpUntil;

namespace {

// Holds just the flags that were really set. Comparing whole maps therefore also catches a flag
// that was set when it should have been left alone. The optional keeps "never restarted" apart
// from a restart at 0.
struct Recorded {
  std::map<std::string, std::string> texts;
  std::map<std::string, float> numbers;
  std::map<std::string, int> integers;
  std::optional<float> cooldown;
  int starts = 0;
};

// Writes into a Recorded owned by the fixture, because setRemoteFlags takes ownership of this
// object. The results can be read and reset from the test without reaching the target itself.
class RecordingFlags : public RemoteFlagTarget {
 public:
  explicit RecordingFlags(Recorded& r) : r_(r) {}
  std::string name() const override { return "recording"; }
  void setText(std::string_view f, std::string v) override { r_.texts[std::string(f)] = v; }
  std::string text(std::string_view f) const override {
    // Uses find rather than operator[], which would add an empty entry for a flag that was only
    // read and so upset the map comparison.
    auto it = r_.texts.find(std::string(f));
    return it == r_.texts.end() ? std::string() : it->second;
  }
  void setNumber(std::string_view f, float v) override { r_.numbers[std::string(f)] = v; }
  void setInteger(std::string_view f, int v) override { r_.integers[std::string(f)] = v; }
  void restartCooldown(float s) override { r_.cooldown = s; }
  void StartIntilizeAds() override { ++r_.starts; }

 private:
  Recorded& r_;
};

class RemoteConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setConsole(engine::log::Console::Off);
    // A fixed device id makes the account name predictable, and
    // LoginUsesTheDeviceIdAndLogsThePlayerId relies on it.
    shell::setDeviceIdSource([] { return std::string("6f1c0d2e9b84c11a"); });
    setRemoteFlags(std::make_unique<RecordingFlags>(flags));
    // Both are statics that a successful login in an earlier test leaves set, so the failure tests
    // need them reset.
    RemoteConfigManager::IsNetAvailable = false;
    RemoteConfigManager::BackendUserID.clear();
  }
  void TearDown() override {
    // The installed target refers to the flags member, so it is removed before the fixture is
    // destroyed.
    setRemoteFlags(nullptr);
    shell::setDeviceIdSource(nullptr);
  }

  // The backend answers through the fixture's queue, so nothing comes back until that queue is
  // pumped. A titleId other than the server's own makes the login fail while the server is running
  // normally.
  std::unique_ptr<RemoteConfigManager> managerFor(
      const DevBackend& server, const std::string& titleId = DevBackend::kTitleId) {
    platform::BackendConfig config;
    config.baseUrl = server.url();
    config.caFile = server.caFile().string();
    auto manager = std::make_unique<RemoteConfigManager>(
        std::make_unique<platform::HttpBackend>(config, queue));
    manager->mBackendId = titleId;
    return manager;
  }

  // Runs the start-up login to its end; false if it never let the scene go on.
  bool runStartup(RemoteConfigManager& manager) {
    bool done = false;
    manager.begin(world, [&] { done = true; });
    return pumpUntil(queue, [&] { return done; });
  }

  platform::MainQueue queue;
  engine::World world;
  Recorded flags;
  engine::log::Capture log;
};

// The three maps are the complete expected result for one title data document. The startsAds field
// also says whether the data was read to its end: when it is false, the test expects a warning
// about a malformed value instead of the "got data" line.
struct TitleCase {
  const char* what;
  const char* titleData;
  std::map<std::string, std::string> texts;
  std::map<std::string, float> numbers;
  std::map<std::string, int> integers;
  bool startsAds;
};

// Combined values are split at underscores: "yes_3" gives NeedRate "yes" and RateAtNum 3. Just the
// first two pieces count, so "yes_com.example_game" gives the address "com.example". A malformed
// value ends the reading, but flags set before it stay: with NeedRate "yes" lacking its number,
// showads is kept and the promotion flags are never set. The promotion's image is needed only when
// it is on. Some flags are spelt differently from their keys, such as adddelay and AddDelay.
const TitleCase kCases[] = {
    {"switches and a delay",
     R"({"showads": "yes", "isinSale": "yes", "adddelay": "2.5"})",
     {{"showads", "yes"}, {"isinSale", "yes"}},
     {{"AddDelay", 2.5f}},
     {},
     true},
    {"rating at step 3",
     R"({"NeedRate": "yes_3"})",
     {{"NeedRate", "yes"}},
     {},
     {{"RateAtNum", 3}},
     true},
    {"rating off", R"({"NeedRate": "no_0"})", {{"NeedRate", "no"}}, {}, {{"RateAtNum", 0}}, true},
    {"promotion off",
     R"({"showexternalad": "no_com.example.game"})",
     {{"needExternalAd", "no"}, {"MenuAdUrl", "com.example.game"}},
     {},
     {},
     true},
    {"package id with an underscore",
     R"({"showexternalad": "yes_com.example_game", "externalimage": "https://img/x.png"})",
     {{"needExternalAd", "yes"},
      {"MenuAdUrl", "com.example"},
      {"MenuAdImage", "https://img/x.png"}},
     {},
     {},
     true},
    {"rating without an underscore stops there",
     R"({"showads": "yes", "NeedRate": "yes", "showexternalad": "no_com.example.game"})",
     {{"showads", "yes"}},
     {},
     {},
     false},
    {"a delay that is not a number stops there",
     R"({"needMenuAd": "yes", "adddelay": "2,5", "showads": "yes"})",
     {{"NeedMenuAd", "yes"}},
     {},
     {},
     false},
    {"promotion on without its image stops there",
     R"({"showexternalad": "yes_com.example.game"})",
     {{"needExternalAd", "yes"}, {"MenuAdUrl", "com.example.game"}},
     {},
     {},
     false},
    {"an empty map", R"({})", {}, {}, {}, true},
    {"keys are case-sensitive", R"({"ShowAds": "yes", "needmenuad": "yes"})", {}, {}, {}, true},
    {"every plain key",
     R"({"needMenuAd": "yes", "showexternalad2": "b.game", "downloadgame": "c.game", "forceOpen": "yes",
         "AddDelay_lf": "12", "AddDelay_ls": "7.25", "externalwelcome": "no", "morgamesIcons": "x"})",
     {{"NeedMenuAd", "yes"},
      {"MenuAd2Url", "b.game"},
      {"GameToDownload", "c.game"},
      {"forceOpen", "yes"},
      {"externalwelcome", "no"}},
     {{"AddDelay_lf", 12.f}, {"AddDelay_ls", 7.25f}},
     {},
     true},
};

TEST_F(RemoteConfig, TitleDataSetsTheFlagsItNamesAndStopsAtAMalformedValue) {
  DevBackend server("{}");
  ASSERT_TRUE(server.ready()) << server.log();
  for (const TitleCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // The server and the recorded flags serve the whole table, so what the previous case left has
    // to go before this one is compared.
    flags = Recorded{};
    log.clear();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the login asks the server for it.
    std::ofstream(server.titleDataFile(), std::ios::trunc) << c.titleData;
    auto manager = managerFor(server);
    ASSERT_TRUE(runStartup(*manager));
    // A malformed value does not undo the login, so the network counts as available in the failing
    // rows too.
    EXPECT_TRUE(RemoteConfigManager::IsNetAvailable);
    EXPECT_EQ(flags.texts, c.texts);
    EXPECT_EQ(flags.numbers, c.numbers);
    EXPECT_EQ(flags.integers, c.integers);
    EXPECT_EQ(flags.starts, c.startsAds ? 1 : 0);
    EXPECT_EQ(log.contains(" got data: "), c.startsAds) << log.dump();
    // Exactly one of the two log lines is expected: the data line after a full read, or the
    // warning after an early stop.
    EXPECT_EQ(log.contains(engine::log::Level::Warning, "is malformed"), !c.startsAds)
        << log.dump();
  }
}

// One key has two effects: the stored delay becomes 30 and the countdown already running starts
// again from the same 30. The number arrives as a string, like the other title data values.
TEST_F(RemoteConfig, TheCooldownRestartsAtTheRemoteDelay) {
  DevBackend server(R"({"AddtoAddDelay": "30"})");
  ASSERT_TRUE(server.ready()) << server.log();
  auto manager = managerFor(server);
  ASSERT_TRUE(runStartup(*manager));
  EXPECT_EQ(flags.numbers["MAddDelay"], 30.f);
  EXPECT_EQ(flags.cooldown, 30.f);
}

TEST_F(RemoteConfig, LoginUsesTheDeviceIdAndLogsThePlayerId) {
  DevBackend server(R"({"needMenuAd": "no"})");
  ASSERT_TRUE(server.ready()) << server.log();
  auto manager = managerFor(server);
  ASSERT_TRUE(runStartup(*manager));
  const std::string player = RemoteConfigManager::BackendUserID;
  ASSERT_FALSE(player.empty());
  EXPECT_TRUE(log.contains("Congratulations, you made your first successful API call! " + player));
  EXPECT_TRUE(log.contains("got data:  :: ")) << log.dump();
  // The account exists under "a" + the device id: logging in without creating finds it.
  bool found = false;
  // The false asks the backend not to create an account, so a reply with the same player id proves
  // that the start-up login created it under this very name.
  manager->backend().loginWithCustomId("a6f1c0d2e9b84c11a", false,
                                       [&](const platform::BackendReply<platform::LoginResult>& r) {
                                         found = r.ok() && r.value->playerId == player;
                                       });
  EXPECT_TRUE(pumpUntil(queue, [&] { return found; }));
}

// Here the server is up and answers with a refusal, unlike the dead backend below. The scene goes
// on either way, with no player id, no flags and no ads started.
TEST_F(RemoteConfig, AFailedLoginToastsTheErrorAndGoesOn) {
  DevBackend server("{}");
  ASSERT_TRUE(server.ready()) << server.log();
  auto manager = managerFor(server, "NOT-THIS-TITLE");
  ASSERT_TRUE(runStartup(*manager));
  EXPECT_FALSE(RemoteConfigManager::IsNetAvailable);
  EXPECT_TRUE(RemoteConfigManager::BackendUserID.empty());
  EXPECT_TRUE(log.contains("error ")) << log.dump();
  EXPECT_EQ(flags.starts, 0);
  EXPECT_TRUE(flags.texts.empty());
}

TEST_F(RemoteConfig, ADeadBackendGoesOnWithTheErrorToast) {
  DevBackend server("{}");
  ASSERT_TRUE(server.ready()) << server.log();
  auto manager = managerFor(server);
  // Stopped only after the manager was built, since managerFor reads the address and CA file from
  // the server. The login then meets a connection that nobody answers.
  server.stop();
  ASSERT_TRUE(runStartup(*manager));
  EXPECT_FALSE(RemoteConfigManager::IsNetAvailable);
  EXPECT_TRUE(log.contains("error ")) << log.dump();
}

TEST_F(RemoteConfig, FailedTitleDataIsLoggedAndTheAdsAreNotStarted) {
  // The value is the number 5 instead of a string, which makes the title data request fail as a
  // whole. That differs from a malformed string, where the flags read earlier stay set: here none
  // is set, although the login itself worked.
  DevBackend server(R"({"showads": 5})");
  ASSERT_TRUE(server.ready()) << server.log();
  auto manager = managerFor(server);
  ASSERT_TRUE(runStartup(*manager));
  EXPECT_TRUE(RemoteConfigManager::IsNetAvailable);
  EXPECT_TRUE(log.contains("Got error getting titleData:")) << log.dump();
  EXPECT_EQ(flags.starts, 0);
  EXPECT_TRUE(flags.texts.empty());
}

TEST_F(RemoteConfig, SetUserDataWritesOnlyItsPairAndKeepsOtherKeys) {
  DevBackend server("{}");
  ASSERT_TRUE(server.ready()) << server.log();
  auto manager = managerFor(server);
  ASSERT_TRUE(runStartup(*manager));
  bool written = false;
  // Seeds one key that SetUserData also writes and one that it does not. Afterwards "Ancestor"
  // must have changed from "Mine" to "Arthur", while "Other" must still be "kept".
  manager->backend().updateUserData({{"Ancestor", "Mine"}, {"Other", "kept"}},
                                    platform::DataPermission::Private,
                                    [&](const auto& r) { written = r.ok(); });
  ASSERT_TRUE(pumpUntil(queue, [&] { return written; }));
  manager->SetUserData();
  // The write has to be confirmed before GetUserData is called, or the read could still find the
  // old value.
  ASSERT_TRUE(pumpUntil(queue, [&] { return log.contains("Successfully updated user data "); }));
  manager->GetUserData();
  ASSERT_TRUE(pumpUntil(queue, [&] { return log.contains("Ancestor: Arthur"); })) << log.dump();
  std::optional<platform::UserDataMap> data;
  // Stays empty until a good reply arrives, so a failed read shows up as a timed-out wait rather
  // than as missing keys.
  manager->backend().getUserData({}, {}, [&](const auto& r) {
    if (r.ok()) data = *r.value;
  });
  ASSERT_TRUE(pumpUntil(queue, [&] { return data.has_value(); }));
  EXPECT_EQ((*data)["Other"].value, "kept");
  EXPECT_EQ((*data)["Successor"].value, "Fred");
  // The seed was written as Private, so Public here comes from SetUserData's own request.
  EXPECT_EQ((*data)["Successor"].permission, platform::DataPermission::Public);
}

}  // namespace

namespace {

// A session or a push token never travels in clear outside this machine: plain http is taken
// only for a development server on a loopback address, and anything else is refused aloud.
TEST(ServiceAddresses, PlainHttpIsOnlyForThisMachine) {
  engine::log::setConsole(engine::log::Console::Off);
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://backend.example", true},
      {"HTTPS://backend.example:8443/api", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.4.5.6", true},
      {"http://localhost:9000/", true},
      {"http://[::1]:8443", true},
      {"http://backend.example", false},
      {"http://10.0.0.2:8080", false},
      {"http://127.0.0.1.evil.example", false},
      {"http://localhost.evil.example", false},
      {"http://127.0.0.1@backend.example", false},
      {"http://user:pw@localhost:1", true},
      {"ftp://localhost", false},
      {"backend.example", false},
      {"https://", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string why;
    EXPECT_EQ(platform::serviceAddressAllowed(c.url, why), c.allowed) << why;
    // A reason is given exactly when the address is refused, so a caller can log it as it stands.
    EXPECT_EQ(why.empty(), c.allowed);
  }

  // The game itself: a backend and a push server on plain http elsewhere are not used.
  engine::log::Capture log;
  std::string error;
  auto parsed = platform::Settings::parse(
      R"({"backend": {"url": "http://backend.example", "titleId": "T"},
          "push": {"url": "http://push.example", "appId": "p"}})",
      "test settings", error);
  // Parsing accepts these addresses. The refusal comes later, when the services are installed, so
  // this must succeed for the checks below to mean anything.
  ASSERT_TRUE(parsed) << error;
  platform::ScopedSettings settings(std::move(*parsed));
  platform::MainQueue queue;
  installOnlineServices(queue);
  EXPECT_EQ(RemoteConfigManager::mee, nullptr);
  EXPECT_TRUE(log.contains(engine::log::Level::Error, "backend.url \"http://backend.example\""))
      << log.dump();
  // The push address is judged separately: the refused backend does not end the installation
  // before it is looked at.
  EXPECT_TRUE(log.contains(engine::log::Level::Error, "push server \"http://push.example\""))
      << log.dump();
  // Undoes the installation while the queue it was given is still alive.
  removeOnlineServices();
}

}  // namespace
