// The fakes the game's tests will lean on keep the real services' contract: nothing answers
// inside the call, scripted failures fail, and a silent backend never answers at all.
#include <gtest/gtest.h>

#include <optional>

#include "platform/backend/FakeBackend.h"
#include "platform/events/MainQueue.h"
#include "platform/mail/FakeMail.h"
#include "platform/push/FakePush.h"

using namespace platform;

// Plays scripted calls against the fake backend, push and mail services, all of which answer
// through a MainQueue. The usual pattern is to make a call, check that its callback has not run,
// pump once, and then check the result. Public fields set the script, such as an error text or
// silence, and others record what was asked. Callbacks write into locals of the test, so those
// must outlive the pump that delivers the answers.
TEST(Fakes, BackendAnswersOnThePumpFollowsItsScriptAndMergesUserData) {
  MainQueue queue;
  FakeBackend backend(queue);
  backend.titleData = {{"showads", "yes"}, {"isinSale", "no"}};
  std::optional<BackendReply<LoginResult>> login;
  std::optional<BackendReply<TextMap>> title;
  backend.loginWithCustomId("a1", true, [&](const auto& r) { login = r; });
  backend.getTitleData({"showads"}, [&](const auto& r) { title = r; });
  EXPECT_FALSE(login || title);
  queue.pump();
  ASSERT_TRUE(login && login->ok() && title && title->ok());
  EXPECT_EQ(*title->value, (TextMap{{"showads", "yes"}}));
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"login a1 create", "title-data"}));

  backend.userData = {{"Other", {"kept", DataPermission::Private}}};
  // Merging leaves Other in place beside Ancestor, hence two entries below; replacing would leave
  // one. An empty callback is accepted when the answer does not matter.
  backend.updateUserData({{"Ancestor", "Arthur"}}, DataPermission::Public, {});
  queue.pump();
  EXPECT_EQ(backend.userData.size(), 2u);

  backend.silent = true;
  bool answered = false;
  backend.getTitleData({}, [&](const auto&) { answered = true; });
  queue.pump();
  EXPECT_FALSE(answered);

  // The variables still hold successful replies from above, so the errors below prove that new
  // answers came. The failed login also leaves this backend logged out, which is why the title
  // data is refused.
  FakeBackend failing(queue);
  failing.loginError = "backend login failed: no network";
  failing.loginWithCustomId("a1", true, [&](const auto& r) { login = r; });
  failing.getTitleData({}, [&](const auto& r) { title = r; });
  queue.pump();
  EXPECT_EQ(login->error, "backend login failed: no network");
  EXPECT_EQ(title->error, "not logged in to the backend");
}

TEST(Fakes, PushRegistersDeliversAndOpensThroughTheQueue) {
  MainQueue queue;
  FakePush push(queue);
  std::vector<std::string> seen;
  // Both handlers are set between startInit and endInit, before anything is delivered.
  push.startInit("app");
  push.handleNotificationReceived([&](const PushNotification& n) { seen.push_back(n.body); });
  push.handleNotificationOpened(
      [&](const PushOpenedResult& r) { seen.push_back("opened " + r.actionId); });
  push.endInit();
  std::optional<PushIds> ids;
  push.idsAvailable([&](const PushIds& i) { ids = i; });
  PushNotification hello;
  hello.id = "n1";
  hello.body = "hi";
  hello.buttons = {{"b", "B"}};
  push.deliver(hello);
  EXPECT_FALSE(ids.has_value());
  EXPECT_TRUE(seen.empty());
  queue.pump();
  ASSERT_TRUE(ids && ids->pushToken);
  // No pump comes between this and the check below, which expects the opened handler to have run
  // already.
  push.openNotification("n1", "b");
  EXPECT_EQ(seen, (std::vector<std::string>{"hi", "opened b"}));

  // A device that fails to register still gets an answer, but without a push token. It overwrites
  // the ids from above, which had one.
  FakePush unregistered(queue);
  unregistered.registers = false;
  unregistered.endInit();
  unregistered.idsAvailable([&](const PushIds& i) { ids = i; });
  queue.pump();
  EXPECT_FALSE(ids->pushToken.has_value());
}

TEST(Fakes, MailRecordsEverySendAndFailsWhenScripted) {
  MainQueue queue;
  FakeMail mail(queue);
  mail.failWith = "no network";
  std::optional<MailResult> result;
  mail.send({"a@b.c", "a@b.c", "s", "b"}, [&](const MailResult& r) { result = r; });
  EXPECT_FALSE(result.has_value());
  queue.pump();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->ok);
  // The failed send is recorded too, so a test can check what was sent whatever the result.
  EXPECT_EQ(mail.sent.size(), 1u);
}
