// The backend client against tools/dev-backend over TLS, and against a plain HTTP server that
// answers wrongly: every call ends in a value or a clear error, on the pumping thread.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/log/Log.h"
#include "platform/backend/HttpBackend.h"
#include "platform/events/MainQueue.h"
#include "tests/support/DevBackend.h"
#include "tests/support/HttpTestServer.h"

using namespace platform;
using namespace std::chrono_literals;
using testing_support::DevBackend;
using testing_support::HttpResponse;
using testing_support::pumpUntil;

namespace {

// Runs HttpBackend against local servers and checks the value or error text of its replies. Calls
// are asynchronous: a test passes done() from an Awaited as the callback, then pumps the fixture's
// queue until the reply has been stored. The Awaited also notes which thread delivered it. Because
// done() captures this, an Awaited has to stay alive and in place until its reply has come.
// DevBackend serves the tests that need real accounts and data over TLS, while HttpTestServer
// plays scripted, broken or slow answers over plain HTTP.
template <class T>
struct Awaited {
  std::optional<BackendReply<T>> reply;
  std::thread::id thread;
  BackendService::Done<T> done() {
    return [this](const BackendReply<T>& r) {
      reply = r;
      thread = std::this_thread::get_id();
    };
  }
};

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::log::setConsole(engine::log::Console::Off); }

  // The server's certificate comes from its own test CA, so the client must be given that CA file
  // or the TLS connection is refused.
  BackendConfig configFor(const DevBackend& server) {
    BackendConfig config;
    config.baseUrl = server.url();
    config.titleId = DevBackend::kTitleId;
    config.caFile = server.caFile().string();
    return config;
  }

  // Pumps on the calling thread until the reply arrives. If it does not, the test is marked failed
  // and an error reply is filled in, so callers can read the result without checking for an empty
  // optional. EXPECT is used because ASSERT cannot return from a function with a result. The
  // reference points into the Awaited and is valid as long as that is.
  template <class T>
  const BackendReply<T>& wait(Awaited<T>& awaited) {
    EXPECT_TRUE(pumpUntil(queue, [&] { return awaited.reply.has_value(); }));
    if (!awaited.reply) awaited.reply = BackendReply<T>{std::nullopt, "never answered"};
    return *awaited.reply;
  }

  // Creates the account if it is new. On failure the test is marked failed and the id returned is
  // empty.
  std::string login(HttpBackend& backend, const std::string& customId) {
    Awaited<LoginResult> in;
    backend.loginWithCustomId(customId, true, in.done());
    const auto& reply = wait(in);
    EXPECT_TRUE(reply.ok()) << reply.error;
    return reply.ok() ? reply.value->playerId : std::string();
  }

  // A fixture member, so it outlives the backends, which are locals of the test bodies.
  MainQueue queue;
};

TEST_F(BackendTest, LoginCreatesTheAccountOnceAndTitleDataFollowsTheFile) {
  DevBackend server(R"({"showads": "yes", "NeedRate": "yes_3"})");
  ASSERT_TRUE(server.ready()) << server.log();
  BackendConfig config = configFor(server);
  config.baseUrl += "/";  // as a settings file may well write it
  HttpBackend backend(config, queue);

  Awaited<LoginResult> first;
  backend.loginWithCustomId("a-device-1", true, first.done());
  const auto& created = wait(first);
  ASSERT_TRUE(created.ok()) << created.error;
  EXPECT_TRUE(created.value->newlyCreated);
  EXPECT_FALSE(created.value->playerId.empty());
  // The callback has to run on the thread that pumps, not on one doing the network work, so game
  // code needs no locking.
  EXPECT_EQ(first.thread, std::this_thread::get_id());
  EXPECT_TRUE(backend.loggedIn());

  Awaited<LoginResult> again;
  // Creation is allowed again here, yet the same custom id must lead back to the existing account
  // with the same player id.
  backend.loginWithCustomId("a-device-1", true, again.done());
  ASSERT_TRUE(wait(again).ok());
  EXPECT_FALSE(again.reply->value->newlyCreated);
  EXPECT_EQ(again.reply->value->playerId, created.value->playerId);

  Awaited<TextMap> all;
  // An empty key list asks for all title data.
  backend.getTitleData({}, all.done());
  ASSERT_TRUE(wait(all).ok()) << all.reply->error;
  EXPECT_EQ(*all.reply->value, (TextMap{{"showads", "yes"}, {"NeedRate", "yes_3"}}));

  // A developer edits the file while the server runs: the next read shows it.
  std::ofstream(server.titleDataFile()) << R"({"showads": "no", "isinSale": "yes"})";
  // The temporary stream above closes at the end of its statement, so the new text is on disk
  // before this request goes out. The file now has two keys, and the one not asked for must be
  // left out of the answer.
  Awaited<TextMap> some;
  backend.getTitleData({"showads"}, some.done());
  ASSERT_TRUE(wait(some).ok()) << some.reply->error;
  EXPECT_EQ(*some.reply->value, (TextMap{{"showads", "no"}}));
}

TEST_F(BackendTest, UserDataMergesAndOthersSeeOnlyPublicKeys) {
  DevBackend server("{}");
  ASSERT_TRUE(server.ready()) << server.log();
  HttpBackend owner(configFor(server), queue);
  const std::string ownerId = login(owner, "a-owner");

  Awaited<Written> shared, hidden;
  owner.updateUserData({{"Ancestor", "Arthur"}, {"Successor", "Fred"}}, DataPermission::Public,
                       shared.done());
  ASSERT_TRUE(wait(shared).ok()) << shared.reply->error;
  // Overlaps the first write in Successor, which takes the new value and also turns private.
  // Ancestor is not mentioned and keeps both value and permission.
  owner.updateUserData({{"Secret", "x"}, {"Successor", "Fred II"}}, DataPermission::Private,
                       hidden.done());
  ASSERT_TRUE(wait(hidden).ok()) << hidden.reply->error;

  Awaited<UserDataMap> mine;
  owner.getUserData("", {}, mine.done());
  ASSERT_TRUE(wait(mine).ok()) << mine.reply->error;
  // Two keys from the first write plus two from the second, with Successor shared between them,
  // make three.
  ASSERT_EQ(mine.reply->value->size(), 3u);
  EXPECT_EQ(mine.reply->value->at("Ancestor").value, "Arthur");  // left alone by the 2nd write
  EXPECT_EQ(mine.reply->value->at("Successor").value, "Fred II");
  EXPECT_EQ(mine.reply->value->at("Secret").permission, DataPermission::Private);

  // A second client with its own login, so the server sees a different player asking for the
  // owner's data.
  HttpBackend other(configFor(server), queue);
  login(other, "a-other");
  Awaited<UserDataMap> theirs;
  other.getUserData(ownerId, {}, theirs.done());
  ASSERT_TRUE(wait(theirs).ok()) << theirs.reply->error;
  // Successor was public at first, but the second write made it private, so of the three keys just
  // Ancestor is visible.
  ASSERT_EQ(theirs.reply->value->size(), 1u);
  EXPECT_EQ(theirs.reply->value->at("Ancestor").value, "Arthur");
}

TEST_F(BackendTest, AccountInfoByUserName) {
  DevBackend server("{}", {"--user", "designer"});
  ASSERT_TRUE(server.ready()) << server.log();
  HttpBackend backend(configFor(server), queue);
  login(backend, "a-device");

  Awaited<AccountInfo> known, unknown;
  // Both requests are started before either is awaited. Each has its own Awaited, so the order in
  // which the answers come does not matter.
  backend.getAccountInfo({.username = "designer", .playerId = ""}, known.done());
  backend.getAccountInfo({.username = "nobody", .playerId = ""}, unknown.done());
  ASSERT_TRUE(wait(known).ok()) << known.reply->error;
  EXPECT_EQ(known.reply->value->username, "designer");
  EXPECT_FALSE(known.reply->value->playerId.empty());
  // An unknown user is an error reply, not a success with empty fields.
  EXPECT_FALSE(wait(unknown).ok());
  EXPECT_NE(unknown.reply->error.find("no such account"), std::string::npos)
      << unknown.reply->error;
}

TEST_F(BackendTest, RefusalsSayWhy) {
  DevBackend server("{}");
  ASSERT_TRUE(server.ready()) << server.log();
  HttpBackend backend(configFor(server), queue);

  Awaited<TextMap> early;
  // Asked before any login; the call still answers through the callback, like a refusal from the
  // server.
  backend.getTitleData({}, early.done());
  EXPECT_EQ(wait(early).error, "not logged in to the backend");

  Awaited<LoginResult> noCreate;
  // With creation off, an unseen id must be refused instead of quietly getting an account.
  backend.loginWithCustomId("a-never-seen", false, noCreate.done());
  EXPECT_NE(wait(noCreate).error.find("no account for this custom id"), std::string::npos)
      << noCreate.reply->error;

  BackendConfig otherTitle = configFor(server);
  otherTitle.titleId = "SOMEONE-ELSE";
  HttpBackend wrongTitle(otherTitle, queue);
  Awaited<LoginResult> refused;
  wrongTitle.loginWithCustomId("a-device", true, refused.done());
  EXPECT_NE(wait(refused).error.find("unknown title"), std::string::npos) << refused.reply->error;
  EXPECT_FALSE(wrongTitle.loggedIn());
}

TEST_F(BackendTest, AServerOutsideOurTrustIsRefused) {
  DevBackend server("{}");
  ASSERT_TRUE(server.ready()) << server.log();
  testing_support::TempDir strangers;
  std::string why;
  // A well-formed CA that did not sign the server's certificate, so the refusal is about trust and
  // not about a broken CA file.
  ASSERT_TRUE(testing_support::makeTestCertificates(strangers.path(), why)) << why;

  for (const std::string& ca : {(strangers.path() / "ca.pem").string(), std::string()}) {
    SCOPED_TRACE(ca.empty() ? "system store only" : "another CA");
    BackendConfig config = configFor(server);
    config.caFile = ca;
    HttpBackend backend(config, queue);
    Awaited<LoginResult> in;
    backend.loginWithCustomId("a-device", true, in.done());
    EXPECT_FALSE(wait(in).ok());
    EXPECT_NE(in.reply->error.find("certificate"), std::string::npos) << in.reply->error;
    EXPECT_FALSE(backend.loggedIn());
  }
}

TEST_F(BackendTest, BrokenAnswersGiveAClearErrorWithinTheTimeout) {
  testing_support::HttpTestServer server;
  HttpResponse slow = HttpResponse::text(200, R"({"player_id":"P","session":"S"})");
  // Far longer than the 400 ms timeout set below, so the call can end in time only if the client
  // gives up by itself.
  slow.delay = 30s;
  // The body is 4112 bytes against a limit of 2048. Sent in chunks, it has to be stopped while it
  // is being received.
  HttpResponse huge = HttpResponse::text(200, "{\"player_id\":\"" + std::string(4096, 'x') + "\"}");
  huge.framing = HttpResponse::Framing::Chunked;  // no length to refuse it up front
  struct Case {
    const char* path;
    HttpResponse answer;
    const char* error;
  };
  // The error column is a part of the expected text. A player id that is a number counts as
  // missing, 1000 nested arrays run into the limit of 32, and a redirect is reported as an error.
  const Case cases[] = {
      {"/text", HttpResponse::text(200, "<html>hello</html>"), "malformed answer: not valid JSON"},
      {"/empty", HttpResponse::text(200, ""), "malformed answer: empty answer"},
      {"/fields", HttpResponse::text(200, R"({"player_id": 7})"), "malformed answer: no player id"},
      {"/deep", HttpResponse::text(200, std::string(1000, '[') + std::string(1000, ']')),
       "malformed answer: nested deeper than 32 levels"},
      {"/huge", huge, "response larger than 2048 bytes"},
      {"/slow", slow, "Timeout"},
      {"/refused", HttpResponse::text(503, R"({"error":{"code":"busy","message":"try later"}})"),
       "try later [busy] (HTTP status 503)"},
      {"/moved", HttpResponse::redirect("http://127.0.0.1:1/login"), "redirect"},
  };
  // Each case has its own path prefix, so one server can hold all the answers. The client adds
  // "/login" to the base URL it is given.
  for (const Case& c : cases) server.route(std::string(c.path) + "/login", c.answer);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    BackendConfig config;
    config.baseUrl = server.url(c.path);
    config.titleId = "T";
    config.totalTimeout = 400ms;
    config.maxAnswerBytes = 2048;
    HttpBackend backend(config, queue);
    Awaited<LoginResult> in;
    const auto start = std::chrono::steady_clock::now();
    backend.loginWithCustomId("a-device", true, in.done());
    // Pumps directly with a limit of 10 s, well above the client's timeout and well below the slow
    // answer's 30 s.
    ASSERT_TRUE(pumpUntil(
        queue, [&] { return in.reply.has_value(); }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(in.reply->ok());
    EXPECT_NE(in.reply->error.find(c.error), std::string::npos) << in.reply->error;
    // rfind with position 0 tests for a prefix: the message has to open with the call that failed,
    // before the detail.
    EXPECT_EQ(in.reply->error.rfind("backend login", 0), 0u) << in.reply->error;
    EXPECT_FALSE(backend.loggedIn());
  }
}

TEST_F(BackendTest, DroppingTheClientCancelsItsCalls) {
  testing_support::HttpTestServer server;
  HttpResponse slow = HttpResponse::text(200, R"({"player_id":"P","session":"S"})");
  slow.delay = 300ms;
  server.route("/login", slow);
  BackendConfig config;
  config.baseUrl = server.url("");
  config.titleId = "T";
  // Declared outside the block below because the callback holds a reference to it and the check
  // comes after the backend is gone.
  bool called = false;
  {
    HttpBackend backend(config, queue);
    backend.loginWithCustomId("a-device", true, [&](const auto&) { called = true; });
    // Waits until the request has reached the server, so the backend is destroyed with a call
    // under way and not before it was sent.
    ASSERT_TRUE(pumpUntil(queue, [&] { return server.hits("/login") == 1; }));
  }
  // Outlasts the server's 300 ms delay, so an answer that was not cancelled would be waiting in
  // the queue for the next pump.
  std::this_thread::sleep_for(500ms);
  queue.pump();
  EXPECT_FALSE(called);
}

}  // namespace
