// Push notifications in the running game through the development server's push service: the
// banner a notification shows in front, opening it (the offer check half a second later, the
// status text with both keys, an action button), and the test notification's delayed arrival.
#include <fstream>
#include <optional>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "platform/push/LongPollPush.h"
#include "services/PushManager.h"
#include "tests/promo/OnlineGame.h"
#include "tests/support/DevBackend.h"

namespace promo_test {
namespace {

using nlohmann::json;
using testing_support::DevBackend;
using Clock = std::chrono::steady_clock;

constexpr const char* kAppId = "fletch-test";

// Each test gets its own backend and game. The usual path is launchRegistered, then arrive, then
// tap, after which the result is read from PushManager::extraMessage, the prefs, the dialog or the
// game's log. The helpers that assert return void, because gtest's ASSERT macros only compile in
// functions without a result.
class Push : public OnlineGame {
 protected:
  Push() : backend("{}", {"--poll-wait", "1"}) {}

  // The game registered with the push service, as the start-up scene does it.
  void launchRegistered(json extra = json::object()) {
    json s = {{"backend",
               {{"url", backend.url()},
                {"titleId", DevBackend::kTitleId},
                {"caFile", backend.caFile().string()}}},
              {"push", {{"appId", kAppId}}}};
    // A merge patch goes into nested objects, so {"push": {"testDelaySeconds": 2}} adds the delay
    // and keeps the appId set above. A null value in extra would remove its key instead.
    s.merge_patch(extra);
    launch(s);
    // Waiting for this log line matters because a post without recipients goes to the registered
    // devices. Posting earlier could miss the game.
    ASSERT_TRUE(until([&] { return game->log().contains("stateChanges.to.subscribed: True"); }))
        << game->log().dump();
  }

  // Posts as `fletch push` does: another client of the same service.
  void post(json request) {
    platform::PushConfig config;
    config.serverUrl = backend.url();
    config.caFile = backend.caFile().string();
    // The sender needs a device id of its own, so that the service doesn't take it for the game's
    // device.
    config.deviceId = "sender";
    platform::LongPollPush sender(config, queue);
    sender.startInit(kAppId);
    // Empty means no answer yet, true that the post was accepted, false that it was refused. The
    // wait ends on either answer, and the last assertion tells them apart.
    std::optional<bool> ok;
    sender.postNotification(
        std::move(request), [&](const json&) { ok = true; }, [&](const json&) { ok = false; });
    ASSERT_TRUE(until([&] { return ok.has_value(); }));
    ASSERT_TRUE(*ok);
  }

  // Posts and waits for the banner to show it.
  void arrive(const json& data, json buttons = json::array()) {
    // No recipients are named, so the post goes to the app's devices and the test needn't know the
    // game's user id.
    json request = {{"contents", {{"en", "A gift for you"}}}, {"data", data}};
    if (!buttons.empty()) request["buttons"] = buttons;
    post(request);
    ASSERT_TRUE(until([&] { return active("/PushBanner/Box"); })) << game->log().dump();
  }

  // The marker keeps a key that was never written apart from one stored as an empty string.
  std::string stored(const char* key) {
    return engine::prefs().findString(key).value_or("<absent>");
  }

  DevBackend backend;
};

TEST_F(Push, ANotificationInFrontShowsABannerThatOpensTheOfferCheck) {
  ASSERT_TRUE(backend.ready()) << backend.log();
  launchRegistered();
  // The value carries three parts split by underscores. The dialog expected below shows the last
  // two: the name Foo and the reward 500.
  arrive({{"qeldownload", "com.example.absent_500_Foo"}});
  EXPECT_EQ(text("/PushBanner/Box/Open/Body"), "A gift for you");
  EXPECT_EQ(PushManager::extraMessage, "Notification received with text: A gift for you");
  EXPECT_TRUE(
      game->log().contains("[HandleNotificationReceived] message A gift for you, additionalData: "
                           "{\"qeldownload\":\"com.example.absent_500_Foo\"}"));
  tap("/PushBanner/Box/Open");
  EXPECT_FALSE(active("/PushBanner/Box"));
  EXPECT_EQ(PushManager::extraMessage, "com.example.absent_500_Foo");
  // Together the two steps bracket the delay: after 27 frames the key must still be absent, and
  // after 27 + 4 = 31 it must be written. Changing the delay or the frame length means choosing
  // both counts again.
  frames(27);
  EXPECT_EQ(stored("GiftInstallExternal"), "<absent>") << "before half a second";
  frames(4);
  EXPECT_EQ(stored("GiftInstallExternal"), "nottried");
  EXPECT_EQ(dialog(), std::make_pair(std::string("Claim the offer"),
                                     std::string("Install the app Foo and get reward 500 Gems")));
}

TEST_F(Push, WithBothKeysTheStatusEndsAsTheOfferAndTheCheckRuns) {
  ASSERT_TRUE(backend.ready()) << backend.log();
  // The app is installed before the launch, so the check finds it and stores "done" with no
  // dialog. The test above, where the app is absent, gets "nottried" and the offer.
  install("com.example.installed");
  launchRegistered();
  arrive({{"qelcoins", "50"}, {"qeldownload", "com.example.installed_500_Foo"}});
  tap("/PushBanner/Box/Open");
  EXPECT_EQ(PushManager::extraMessage, "com.example.installed_500_Foo");
  frames(31);
  EXPECT_EQ(stored("GiftInstallExternal"), "done");
  EXPECT_EQ(dialog(), std::make_pair(std::string(), std::string()));
}

TEST_F(Push, AnActionButtonEndsTheStatusWhateverTheDataHeld) {
  ASSERT_TRUE(backend.ready()) << backend.log();
  launchRegistered();
  // The innermost pairs make one JSON object and json::array wraps it, so the request holds a list
  // of one button. That is why Button1 shows and Button2 stays hidden.
  arrive({{"qelcoins", "50"}}, json::array({{{"id", "get"}, {"text", "Get it"}}}));
  EXPECT_TRUE(active("/PushBanner/Box/Button1"));
  EXPECT_FALSE(active("/PushBanner/Box/Button2"));
  EXPECT_EQ(text("/PushBanner/Box/Button1/Label"), "Get it");
  tap("/PushBanner/Box/Button1");
  EXPECT_EQ(PushManager::extraMessage, "Pressed ButtonId: get");
  EXPECT_TRUE(game->log().contains("Pressed ButtonId: get"));
}

TEST_F(Push, TheTestNotificationArrivesAfterItsDelay) {
  ASSERT_TRUE(backend.ready()) << backend.log();
  launchRegistered({{"push", {{"testDelaySeconds", 2}}}});
  ASSERT_TRUE(PushManager::mee);
  PushManager::mee->manualNotification();
  const auto posted = Clock::now();
  // The posted text and the received text both go through extraMessage, the later one replacing
  // the earlier. This one has to be awaited and checked before the wait for the arrival.
  ASSERT_TRUE(until([] { return PushManager::extraMessage.starts_with("Notification posted"); }))
      << PushManager::extraMessage;
  EXPECT_TRUE(game->log().contains("push status: Posting test notification now."));
  // Only the start is compared, up to the brace that opens the rest. The wording is fixed: it says
  // 30 even though this launch sets a delay of 2 seconds.
  EXPECT_TRUE(PushManager::extraMessage.starts_with(
      "Notification posted successful! Delayed by about 30 secounds to give you time to press the "
      "home button to see a notification vs an in-app alert.\n{"))
      << PushManager::extraMessage;
  ASSERT_TRUE(until([] {
    return PushManager::extraMessage == "Notification received with text: Test Message";
  })) << game->log().dump();
  // The send-after time is to the second: at least one of the two seconds has passed.
  EXPECT_GE(Clock::now() - posted, std::chrono::seconds(1));
  EXPECT_EQ(text("/PushBanner/Box/Open/Body"), "Test Message");
}

TEST_F(Push, WithoutAPushServiceTheTestNotificationSaysTheDeviceIsNotRegistered) {
  launch(json::object());
  frame();
  ASSERT_TRUE(PushManager::mee);
  PushManager::mee->manualNotification();
  // No wait is needed here: the error is already in place when manualNotification returns.
  EXPECT_EQ(PushManager::extraMessage, "ERROR: Device is not registered.");
  EXPECT_TRUE(game->log().contains("pushState.subscriptionStatus.subscribed : False"));
}

}  // namespace
}  // namespace promo_test
