// Gift installs and the offer check on the start-up scene's checker: the stored outcome, the
// offer dialog's text half a second later, an offer with too few parts, and the gift dialog.
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "services/AppChecker.h"
#include "tests/promo/OnlineGame.h"

namespace promo_test {
namespace {

using nlohmann::json;

// Drives AppChecker inside a launched start-up scene and checks what it leaves in the preferences
// and in the yes/no dialog. Cases install desktop files through the fixture, launch, step frames
// and read the store with stored(), which turns a missing key into "<absent>" so that it differs
// from an empty value. Looped cases end with shutDown, so the next launch starts with a store of
// its own.
std::string stored(const char* key) {
  return engine::prefs().findString(key).value_or("<absent>");
}

class Gift : public OnlineGame {};

TEST_F(Gift, TheOfferCheckStoresItsOutcomeAndOffersWhatIsNotInstalled) {
  // Goes into the fixture's directory, which stays in place across launches, so this id counts as
  // installed in each case below.
  install("com.example.installed");
  const struct {
    const char* offer;
    const char* giftpackage;
    const char* outcome;
    std::pair<std::string, std::string> dialog;
  } cases[] = {
      {"com.example.installed_500_Foo", "com.example.installed", "done", {}},
      {"com.example.absent_500_Foo",
       "com.example.absent",
       "nottried",
       {"Claim the offer", "Install the app Foo and get reward 500 Gems"}},
      // Too few parts to make the offer's text: no dialog, and a line that says why.
      {"com.example.absent_500", "com.example.absent", "nottried", {}},
      {"com.example.absent", "com.example.absent", "nottried", {}},
      {"", "", "nottried", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offer);
    launch(json::object());
    frame();
    ASSERT_TRUE(AppChecker::mee);
    AppChecker::mee->crossCheckExternal(c.offer);
    EXPECT_EQ(stored("Giftpackage"), c.giftpackage);
    // At 60 frames a second, 29 frames are about 0.48 s and 31 are about 0.52 s, so the outcome
    // has to appear between the two checks.
    frames(29);
    EXPECT_EQ(stored("GiftInstallExternal"), "<absent>") << "before half a second";
    frames(2);
    EXPECT_EQ(stored("GiftInstallExternal"), c.outcome);
    EXPECT_EQ(dialog(), c.dialog);
    // "com.example.absent_500" splits at the underscore into two parts, one short of the three
    // needed, so it expects the warning. The installed app shows no dialog either, but its outcome
    // is "done" and it expects none.
    const bool tooShort = std::string(c.outcome) == "nottried" && c.dialog.first.empty();
    EXPECT_EQ(game->log().contains(engine::log::Level::Warning, "fewer than three parts"), tooShort)
        << game->log().dump();
    shutDown();
  }
}

TEST_F(Gift, TheGiftDialogShowsOnceWhenTheCheckerWakesAndMarksALookedAtGift) {
  // Only a stored "yes" leads to "nottried"; "no" and a missing key, written here as a null
  // pointer, leave GiftInstall unset.
  const struct {
    const char* giftGameEx;  // stored before the run
    const char* giftInstall;
  } cases[] = {{"yes", "nottried"}, {"no", "<absent>"}, {nullptr, "<absent>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.giftGameEx ? c.giftGameEx : "absent");
    // The lambda runs once the new store exists and before the scene opens, so the checker finds
    // GiftGame_ex when it wakes.
    launch({{"promotion", {{"giftGameName", "Bar"}}}}, [&] {
      if (c.giftGameEx) engine::prefs().setString("GiftGame_ex", c.giftGameEx);
    });
    EXPECT_EQ(stored("GiftInstall"), c.giftInstall);
    EXPECT_EQ(dialog(),
              std::make_pair(std::string("Claim Gift"),
                             std::string("Install the app Bar and get reward 1000 Gems")));
    frames(10);
    // Ten more frames with the dialog open must not log it a second time.
    EXPECT_EQ(game->log().count("dialog: \"Claim Gift\""), 1);
    tap("/Dialog/Board/Yes");
    EXPECT_TRUE(game->log().contains("Yes button pressed"));
    EXPECT_EQ(dialog(), std::make_pair(std::string(), std::string()));
    shutDown();
  }
}

TEST_F(Gift, WithoutAGiftGameThereIsNoGiftDialog) {
  launch(json::object());
  frame();
  EXPECT_EQ(dialog(), std::make_pair(std::string(), std::string()));
  EXPECT_TRUE(game->log().contains("no gift dialog"));
}

TEST_F(Gift, IsAppInstalledFollowsTheDesktopFilesAndTheSettingsMap) {
  install("com.example.installed");
  install("org.example.Desktop");
  // An entry reads as game id, equals sign, desktop id, so com.example.renamed counts as installed
  // through org.example.Desktop. "broken" has no equals sign and leads to the warning checked at
  // the end.
  launch({{"device", {{"desktopIds", {"com.example.renamed=org.example.Desktop", "broken"}}}}});
  const struct {
    const char* id;
    bool installed;
  } cases[] = {
      {"com.example.installed", true},     {"com.example.renamed", true},
      {"org.example.Desktop", true},       {"com.example.absent", false},
      {"../system/applications/x", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AppChecker::IsAppInstalled(c.id), c.installed) << c.id;
  EXPECT_TRUE(game->log().contains(" ********LaunchOtherApp "));
  EXPECT_TRUE(game->log().contains(engine::log::Level::Warning, "\"broken\""));
}

}  // namespace
}  // namespace promo_test
