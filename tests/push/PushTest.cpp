// The push service on desktop against tools/dev-backend: registration, a post held back until
// its send-after time, delivery on the pumping thread, opening with data and buttons; and a
// server that answers wrongly or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "engine/log/Log.h"
#include "platform/events/MainQueue.h"
#include "platform/push/LongPollPush.h"
#include "platform/push/PollAnswer.h"
#include "platform/push/RetryDelay.h"
#include "tests/support/DevBackend.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::DevBackend;
using testing_support::HttpResponse;
using testing_support::pumpUntil;

namespace {

// Each test builds a LongPollPush on `queue` and pumps that queue to let answers through; start()
// wires the client's handlers to the lists below, which the tests then read. The handlers capture
// the fixture, so a client must not outlive it. Clients are locals of the test bodies and are
// therefore gone before these members are.
class PushTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::log::setConsole(engine::log::Console::Off); }

  PushConfig configFor(const std::string& url, const std::string& caFile,
                       const std::string& device = "device-1") {
    PushConfig config;
    config.serverUrl = url;
    config.deviceId = device;
    config.caFile = caFile;
    // Short waits, so that several polls and retries fit into the time a test pumps the queue.
    config.pollWait = 1s;
    config.retryAfter = 100ms;
    return config;
  }

  // Initialises as the game does and records what the handlers and observers see.
  void start(LongPollPush& push) {
    push.setLogLevel(PushLogLevel::Verbose, PushLogLevel::None);
    push.startInit("fletch-test");
    // The list keeps every notification, while the thread and the time are overwritten and
    // describe the latest one only.
    push.handleNotificationReceived([this](const PushNotification& n) {
      receivedList.push_back(n);
      receivedThread = std::this_thread::get_id();
      receivedAt = std::chrono::system_clock::now();
    });
    push.handleNotificationOpened([this](const PushOpenedResult& r) { openedList.push_back(r); });
    push.addSubscriptionObserver(
        [this](const PushStateChange<PushSubscriptionState>& c) { subscriptions.push_back(c); });
    push.addPermissionObserver(
        [this](const PushStateChange<PushPermissionState>& c) { permissions.push_back(c); });
    push.endInit();
    push.setInFocusDisplaying(InFocusDisplay::Notification);
  }

  // The ids come through a callback, so the queue is pumped until it has run. An answer does not
  // mean a registration: with no server the ids still arrive, but without a push token, so callers
  // check pushToken separately.
  std::optional<PushIds> idsOf(LongPollPush& push) {
    std::optional<PushIds> ids;
    push.idsAvailable([&](const PushIds& i) { ids = i; });
    EXPECT_TRUE(pumpUntil(queue, [&] { return ids.has_value(); }));
    return ids;
  }

  // Either callback ends the wait, but only the first sets `ok`. A refused post thus fails at once
  // with the server's answer in the message, instead of running into the wait's limit. When no
  // answer comes, the result is a null json.
  json post(LongPollPush& push, json request) {
    std::optional<json> answer;
    bool ok = false;
    push.postNotification(
        std::move(request),
        [&](const json& a) {
          answer = a;
          ok = true;
        },
        [&](const json& a) { answer = a; });
    EXPECT_TRUE(pumpUntil(queue, [&] { return answer.has_value(); }));
    EXPECT_TRUE(ok) << answer.value_or(json()).dump();
    return answer.value_or(json());
  }

  MainQueue queue;
  engine::log::Capture log;
  std::vector<PushNotification> receivedList;
  std::vector<PushOpenedResult> openedList;
  std::vector<PushStateChange<PushSubscriptionState>> subscriptions;
  std::vector<PushStateChange<PushPermissionState>> permissions;
  std::thread::id receivedThread;
  std::chrono::system_clock::time_point receivedAt;
};

TEST_F(PushTest, APostWaitsForItsSendAfterTimeThenArrivesAndOpensWithItsData) {
  DevBackend server("{}", {"--poll-wait", "2"});
  ASSERT_TRUE(server.ready()) << server.log();
  LongPollPush push(configFor(server.url(), server.caFile().string()), queue);
  start(push);

  const auto ids = idsOf(push);
  ASSERT_TRUE(ids && ids->pushToken) << log.dump();
  EXPECT_FALSE(ids->userId.empty());
  ASSERT_EQ(subscriptions.size(), 1u);
  // Exactly one change is expected, from unsubscribed to subscribed, carrying the same user id
  // that idsAvailable gave.
  EXPECT_FALSE(subscriptions[0].from.subscribed);
  EXPECT_TRUE(subscriptions[0].to.subscribed);
  EXPECT_EQ(subscriptions[0].to.userId, ids->userId);
  ASSERT_EQ(permissions.size(), 1u);
  EXPECT_EQ(permissions[0].to.status, PushPermission::Authorized);

  // Wall-clock time, because send_after is a calendar time and receivedAt uses the same clock.
  // Posted at 12:00:00.9, the due time 12:00:02.9 is written as 12:00:02, which is 1.1 s after
  // posting and not 2 s.
  const auto posted = std::chrono::system_clock::now();
  const json data = {{"qeldownload", "com.example.game_500_Example"}, {"qelcoins", "50"}};
  const json answer = post(push, {{"contents", {{"en", "Test Message"}}},
                                  {"recipients", {ids->userId}},
                                  {"send_after", isoUtc(posted + 2s)},
                                  {"data", data},
                                  {"buttons", {{{"id", "get"}, {"text", "Get it"}}}}});
  EXPECT_EQ(answer.value("recipients", 0), 1);
  // The server has accepted the post by now and the queue has been pumped for its answer, so an
  // empty list shows that the notification is being held back.
  EXPECT_TRUE(receivedList.empty());

  ASSERT_TRUE(pumpUntil(queue, [&] { return !receivedList.empty(); })) << log.dump();
  // isoUtc keeps whole seconds, so the due time is at least one second after posting.
  EXPECT_GE(receivedAt - posted, 1s);
  // The handler must run on the thread that pumps the queue, here the test's own.
  EXPECT_EQ(receivedThread, std::this_thread::get_id());
  ASSERT_EQ(receivedList.size(), 1u);
  // A reference into receivedList: the second post below appends to that vector and may move its
  // elements, so `n` must not be used after it.
  const PushNotification& n = receivedList[0];
  EXPECT_EQ(n.body, "Test Message");
  EXPECT_EQ(n.additionalData, data);
  EXPECT_EQ(n.displayType, InFocusDisplay::Notification);
  ASSERT_EQ(n.buttons.size(), 1u);
  EXPECT_EQ(n.buttons[0].id, "get");

  // A button id the notification does not have is ignored and opens nothing. The handler runs
  // inside openNotification, so the list can be checked without pumping.
  push.openNotification(n.id, "not-a-button");
  EXPECT_TRUE(openedList.empty());
  push.openNotification(n.id, "get");
  // Opening does not use the notification up: the same id opens a second time, and each call is
  // reported with its own action.
  push.openNotification(n.id, "");
  ASSERT_EQ(openedList.size(), 2u);
  EXPECT_EQ(openedList[0].actionId, "get");
  EXPECT_EQ(openedList[0].notification.additionalData, data);
  EXPECT_EQ(openedList[1].actionId, "");

  // Polls go on: a second post with no recipients reaches every device of the app, once.
  post(push, {{"contents", {{"en", "Again"}}}});
  ASSERT_TRUE(pumpUntil(queue, [&] { return receivedList.size() == 2; }));
  EXPECT_EQ(receivedList[1].body, "Again");
  EXPECT_TRUE(receivedList[1].additionalData.is_null());
  std::this_thread::sleep_for(300ms);
  // A second copy would only wait in the queue, so the queue must be pumped after the pause for
  // the count below to mean anything.
  queue.pump();
  EXPECT_EQ(receivedList.size(), 2u);
}

TEST_F(PushTest, FletchPushReachesTheRunningGame) {
  DevBackend server("{}");
  ASSERT_TRUE(server.ready()) << server.log();
  LongPollPush push(configFor(server.url(), server.caFile().string()), queue);
  start(push);
  // The client must be registered before the command runs, since the post names no recipients and
  // goes to the devices the server knows.
  ASSERT_TRUE(idsOf(push)->pushToken);

  // A separate process sends the post, so this covers the command's own way to the server and then
  // the client's polling.
  const std::vector<std::string> command = {
      FLETCH_BIN,
      "push",
      "--server",
      server.url(),
      "--ca",
      server.caFile().string(),
      "--app-id",
      "fletch-test",
      R"({"contents":{"en":"From the terminal"},"data":{"qelcoins":"50"}})"};
  EXPECT_EQ(testing_support::runCommand(command), 0);
  ASSERT_TRUE(pumpUntil(queue, [&] { return !receivedList.empty(); })) << log.dump();
  EXPECT_EQ(receivedList[0].body, "From the terminal");
  EXPECT_EQ(receivedList[0].additionalData, json({{"qelcoins", "50"}}));

  // No server named and none in the settings: refused before anything is sent.
  testing_support::TempDir noUserSettings;
  ::setenv("XDG_CONFIG_HOME", noUserSettings.path().c_str(), 1);
  // The config directory is an empty one made for the test, so the settings of whoever runs it
  // cannot supply a server and let the command go on.
  EXPECT_EQ(testing_support::runCommand({FLETCH_BIN, "push", R"({"contents":{"en":"x"}})"}), 2);
}

// Bad values on the command line end the command with a message: exit 2 for text that cannot
// go into JSON, 1 at once for a trust file that is no file (nothing is sent either way).
TEST_F(PushTest, FletchPushEndsOnBadValuesWithAMessage) {
  testing_support::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  const std::string pipe = (dir.path() / "pipe.pem").string();
  // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here.
  // The command therefore has to look at the kind of file first, or this case would hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string errors = (dir.path() / "stderr").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // A lone 0xe9 and the bytes 0xff and 0xfe are not valid UTF-8. The last case differs: a path may
  // hold such bytes, so the name is accepted and only opening the file fails. /dev/zero never
  // ends, so reading it to the end would not return.
  const Case cases[] = {
      {{"--app-id", "caf\xe9"}, 2, "--app-id must be UTF-8 text"},
      {{"--app-id", "a", "--server", "http://\xff\xfe/"}, 2, "--server must be UTF-8 text"},
      {{"--app-id", "a", "--ca", pipe}, 1, "is a named pipe"},
      {{"--app-id", "a", "--ca", "/dev/zero"}, 1, "is a device"},
      {{"--app-id", "a", "--ca", (dir.path() / "\xff.pem").string()}, 1, "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // With sh -c the first argument after the script becomes $0, here the file for the error text,
    // and the rest become "$@", the command itself. exec replaces the shell, so the exit status is
    // the command's own, and the redirection empties the file for each case.
    std::vector<std::string> command = {
        "/bin/sh", "-c",       R"(exec "$@" 2>"$0")", errors, FLETCH_BIN,
        "push",    "--server", "http://127.0.0.1:1"};
    // The case's arguments follow the default --server, so a case that gives its own --server
    // passes the option twice, and the later value is the one that must be reported.
    command.insert(command.end(), c.args.begin(), c.args.end());
    command.push_back(R"({"contents":{"en":"x"}})");
    EXPECT_EQ(testing_support::runCommand(command), c.status);
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
  ::unsetenv("XDG_CONFIG_HOME");
}

// One registered client serves all the cases, so a refused post must also leave it able to send
// the next.
TEST_F(PushTest, RefusedPostsGiveTheServersAnswer) {
  DevBackend server("{}");
  ASSERT_TRUE(server.ready()) << server.log();
  LongPollPush push(configFor(server.url(), server.caFile().string()), queue);
  start(push);
  ASSERT_TRUE(idsOf(push)->pushToken);

  struct Case {
    json request;
    const char* message;
  };
  // An unknown recipient, missing contents, a time that is not ISO 8601 and a request that is no
  // object: each must name its own cause, so a general refusal would not pass.
  const Case cases[] = {
      {{{"contents", {{"en", "x"}}}, {"recipients", {"nobody"}}}, "unknown recipient nobody"},
      {{{"data", {{"k", "v"}}}}, "contents must map languages to text"},
      {{{"contents", {{"en", "x"}}}, {"send_after", "tomorrow"}}, "ISO 8601"},
      {json::array({1, 2}), "a notification request is a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.dump());
    std::optional<json> failure;
    // Being accepted is a test failure here, and the wait below ends only through the second
    // callback.
    push.postNotification(
        c.request, [&](const json&) { ADD_FAILURE() << "accepted"; },
        [&](const json& a) { failure = a; });
    ASSERT_TRUE(pumpUntil(queue, [&] { return failure.has_value(); }));
    // The text lies under error.message. A missing message is read as an empty text, which then
    // fails the search and prints the whole answer.
    EXPECT_NE((*failure)["error"].value("message", "").find(c.message), std::string::npos)
        << failure->dump();
  }
}

// Nothing is expected to listen on port 1, so each attempt fails quickly. The ids must still be
// answered, and two logged failures show that the client tried again after the first.
TEST_F(PushTest, NoServerMeansNoTokenAndRetriesWithoutGivingUp) {
  LongPollPush push(configFor("http://127.0.0.1:1", ""), queue);
  start(push);
  const auto ids = idsOf(push);
  ASSERT_TRUE(ids.has_value());
  EXPECT_FALSE(ids->pushToken.has_value());
  EXPECT_FALSE(push.permissionSubscriptionState().subscription.subscribed);
  ASSERT_TRUE(pumpUntil(queue, [&] { return log.count("push: registration failed") >= 2; }));
}

TEST_F(PushTest, ABrokenPollIsRetriedAndAForgottenTokenRegistersAgain) {
  testing_support::HttpTestServer server;
  server.route("/push/register",
               HttpResponse::text(200, R"({"user_id":"u1","token":"t1","subscribed":true})"));
  struct Case {
    HttpResponse poll;
    // A bad poll answer is followed by another poll, but a 401 means the token is no longer known,
    // so there the client has to go back to registering.
    const char* path;  // hit again when the client recovers
    const char* warning;
  };
  const Case cases[] = {
      {HttpResponse::text(200, "not json"), "/push/poll", "push: poll failed: malformed answer"},
      {HttpResponse::text(200, R"({"notifications":[{"contents":{}}],"next":1})"), "/push/poll",
       "push: skipped a notification without an id"},
      {HttpResponse::text(401, R"({"error":{"code":"not_registered","message":"register"}})"),
       "/push/register", "registering again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    server.route("/push/poll", c.poll);
    // Hits add up over all the cases because they share one server, so each case counts from here.
    const int before = server.hits(c.path);
    // Otherwise a warning from the case before could satisfy this one's check.
    log.clear();
    LongPollPush push(configFor(server.url(""), ""), queue);
    start(push);
    // The first hit is the client's normal request and the second its recovery; by then the bad
    // answer has been handled and its warning logged.
    ASSERT_TRUE(pumpUntil(queue, [&] { return server.hits(c.path) >= before + 2; }));
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, c.warning)) << log.dump();
    EXPECT_TRUE(receivedList.empty());
  }
}

// A server that hands out tokens and then refuses every one of them, or refuses every
// registration: the client asks again at once the first time, then less and less often.
TEST_F(PushTest, RepeatedRefusalsAreRetriedLessAndLessOften) {
  testing_support::HttpTestServer server;
  const HttpResponse forgotten =
      HttpResponse::text(401, R"({"error":{"code":"not_registered","message":"register"}})");
  struct Case {
    const char* name;
    HttpResponse registration;
  };
  const Case cases[] = {
      {"every poll answers 401",
       HttpResponse::text(200, R"({"user_id":"u1","token":"t1","subscribed":true})")},
      {"every registration is refused", HttpResponse::text(503, "busy")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("/push/register", c.registration);
    server.route("/push/poll", forgotten);
    // The registrations are what is counted in both cases: a refused token leads back to one, and
    // a refused registration is repeated.
    const int before = server.hits("/push/register");
    {
      PushConfig config = configFor(server.url(""), "");
      config.retryAfter = 50ms;
      LongPollPush push(config, queue);
      start(push);
      // Pauses of 50, 100, 200 and 400 ms (up to a quarter less by chance): within 0.8 s at
      // most six tries; without the back-off there would be dozens.
      const auto never = [] { return false; };
      // The condition never holds, so this simply pumps the queue for the full 800 ms.
      pumpUntil(queue, never, 800ms);
    }
    // Counted after the block has destroyed the client, so no further try can arrive while the
    // number is checked.
    const int tries = server.hits("/push/register") - before;
    EXPECT_GE(tries, 3);
    // The first try and the immediate second one, then one after each pause. Even at their
    // shortest, the pauses of 37.5, 75, 150 and 300 ms put the sixth try at 562.5 ms, and the next
    // pause of at least 600 ms puts a seventh beyond the 800 ms.
    EXPECT_LE(tries, 6);
  }
}

TEST(PushRetryDelay, DoublesUpToItsCeilingWithAShareLeftToChanceAndStartsAgainOnSuccess) {
  platform::RetryDelay delay(100ms, 1000ms);
  EXPECT_EQ(delay.pause(), 0ms);
  // The fifth step would be 1600 ms by doubling and is held at the ceiling of 1000 ms, as is the
  // sixth.
  const std::chrono::milliseconds steps[] = {100ms, 200ms, 400ms, 800ms, 1000ms, 1000ms};
  for (auto step : steps) {
    delay.refused();
    const auto pause = delay.pause();
    // Chance may take off up to a quarter: a step of 400 ms gives a pause between 300 and 400 ms,
    // never a longer one.
    EXPECT_GE(pause, step * 3 / 4);
    EXPECT_LE(pause, step);
  }
  // Doubling 100 ms this many times would overflow a 64-bit count, so the ceiling has to hold
  // inside the calculation and not only on its result.
  for (int i = 0; i < 100; ++i) delay.refused();
  EXPECT_LE(delay.pause(), 1000ms);
  delay.reset();
  EXPECT_EQ(delay.pause(), 0ms);
}

// A server that starts its ids again names a new epoch: the game forgets the ids it has seen,
// so the new server's "n1" arrives, while a redelivery within one epoch is still dropped. The
// observers the game adds after endInit hear the permission too.
TEST_F(PushTest, ANewEpochLetsReusedIdsThroughAndObserversAddedLateHearThePermission) {
  testing_support::HttpTestServer server;
  server.route("/push/register",
               HttpResponse::text(200, R"({"user_id":"u1","token":"t1","subscribed":true})"));
  // Atomic because the server's handler counts up while the test's thread reads the number.
  std::atomic<int> polls{0};
  server.route("/push/poll", [&](const testing_support::HttpRequest&) {
    // Every answer uses the id "n1"; only the text and the epoch differ, so the epoch alone
    // decides whether the notification is new.
    const auto note = [](const char* text, const char* epoch) {
      return HttpResponse::text(
          200, std::string(R"({"notifications":[{"id":"n1","contents":{"en":")") + text +
                   R"("}}],"next":1,"epoch":")" + epoch + "\"}");
    };
    // The old value selects the answer: poll one delivers n1 in epoch A, poll two repeats it in A
    // and must be dropped, poll three brings it in epoch B and must arrive. Later polls bring
    // nothing.
    switch (polls++) {
      case 0:
        return note("before the restart", "A");
      case 1:
        return note("a lost answer again", "A");
      case 2:
        return note("after the restart", "B");
      default:
        return HttpResponse::text(200, R"({"notifications":[],"next":1,"epoch":"B"})");
    }
  });
  // Set up by hand instead of with start(), which would add the permission observer before
  // endInit.
  LongPollPush push(configFor(server.url(""), ""), queue);
  push.startInit("fletch-test");
  push.handleNotificationReceived([this](const PushNotification& n) { receivedList.push_back(n); });
  push.endInit();
  push.addPermissionObserver(
      [this](const PushStateChange<PushPermissionState>& c) { permissions.push_back(c); });
  // A fourth request shows that the client is done with the third answer; the pump after it hands
  // over whatever is still queued.
  ASSERT_TRUE(pumpUntil(queue, [&] { return polls.load() >= 4; }));
  queue.pump();
  ASSERT_EQ(receivedList.size(), 2u) << log.dump();
  EXPECT_EQ(receivedList[0].body, "before the restart");
  EXPECT_EQ(receivedList[1].body, "after the restart");
  ASSERT_EQ(permissions.size(), 1u);
  EXPECT_EQ(permissions[0].to.status, PushPermission::Authorized);

  // An epoch that is not 1 to 128 printable characters makes the answer malformed.
  for (const char* epoch : {R"(5)", R"("")", R"("a\u0001b")"}) {
    SCOPED_TRACE(epoch);
    std::string why;
    // The epoch is put into the answer as raw JSON, so the first case is a number and not a text,
    // and the last holds a control character. The reason given must name the epoch, so a refusal
    // for another cause does not count.
    EXPECT_FALSE(
        readPollAnswer(std::string(R"({"notifications":[],"next":0,"epoch":)") + epoch + "}", why));
    EXPECT_NE(why.find("epoch"), std::string::npos) << why;
  }
  std::string why;
  // An answer without the key at all is still accepted; only an epoch that is present and unfit
  // makes it malformed.
  auto old = readPollAnswer(R"({"notifications":[],"next":0})", why);
  ASSERT_TRUE(old) << why;
  EXPECT_EQ(old->epoch, "");
}

}  // namespace
