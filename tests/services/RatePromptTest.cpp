// The rating prompt's pages as the start-up scene makes them, opened by the interstitial
// scheduler when level selection asks for its ad, and answered by taps on its stars and buttons.
#include <memory>

#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "platform/events/MainQueue.h"
#include "platform/mail/FakeMail.h"
#include "platform/settings/Settings.h"
#include "services/QlData.h"
#include "services/RateManager.h"
#include "services/RemoteConfigManager.h"
#include "services/ReviewMail.h"
#include "shell/Links.h"
#include "tests/flow/FlowFixture.h"

namespace {

const char* kPrompt = "/RatePrompt/Prompt";
const char* kStars = "/RatePrompt/Prompt/Board/Stars";
const char* kReview = "/RatePrompt/Prompt/Board/Review";

// The {id} in detailsUrl is the slot for packageName, so the tests expect the opened address to
// end in id=org.fletch.game. The game name comes back at the head of the mail subject, as in
// "Fletch Review : 4".
platform::Settings testSettings() {
  std::string error;
  return platform::Settings::parse(R"({"game": {"name": "Fletch", "packageName": "org.fletch.game"},
      "store": {"detailsUrl": "https://store.test/details?id={id}"},
      "mail": {"reviewMailbox": "reviews@fletch.test"}})",
                                   "test settings", error)
      .value_or(platform::Settings());
}

class RatePages : public flow_test::Flow {
 protected:
  void SetUp() override {
    // The plain pointer is taken before the move, because afterwards the review mail service owns
    // the fake. It stays usable until TearDown hands the service nullptr, so tests may read
    // mail->sent but must not keep it longer.
    auto fake = std::make_unique<platform::FakeMail>(queue);
    mail = fake.get();
    services::setReviewMail(std::move(fake));
    // Records the address instead of starting a browser. The lambda holds this fixture, which is
    // why TearDown has to replace it.
    shell::setLinkLaunch([this](const std::string& url, std::string*) {
      opened.push_back(url);
      return pid_t(0);
    });
    // These are statics and outlive a test, so a star count or player id left by an earlier one
    // would otherwise show up in the mail.
    RateManager::RateCountt = 0;
    services::RemoteConfigManager::BackendUserID = "PLAYER42";
    ASSERT_TRUE(game.open("startup")) << game.log().dump();
    game.step();
    // Set after the start-up scene has run, so the visits see these values whatever start-up left
    // there. With RateAtNum at 2 the first visit shows nothing and the second opens the prompt.
    QlData::NeedRate = "yes";
    QlData::RateAtNum = 2;
    engine::prefs().setString("rated", "false");
  }
  void TearDown() override {
    services::setReviewMail(nullptr);
    shell::setLinkLaunch({});
  }

  // Level selection opened once more: its first frame asks for an interstitial, whose
  // scheduler step runs a second later.
  void visitLevelSelection() {
    // Waits for the step count to rise rather than for a fixed value, so the helper works from any
    // starting count. A step that never comes fails after 180 frames instead of hanging.
    const int before = QlData::mee->TempCount;
    ASSERT_TRUE(game.open("LevelSelection")) << game.log().dump();
    ASSERT_TRUE(game.stepUntil([&] { return QlData::mee->TempCount > before; }, 180));
    game.step();
  }
  // The steps of a new run start from nothing again; "rated" is all that is remembered.
  void nextRun() { QlData::mee->TempCount = 0; }

  bool promptOpen() { return active(kPrompt); }
  std::string star(int n) { return std::string(kStars) + "/Star" + std::to_string(n); }
  glm::vec4 starColour(int n) { return obj(star(n)).getComponent<engine::ui::Image>()->color; }
  bool usable(const std::string& path) {
    return obj(path).getComponent<engine::ui::Button>()->interactable;
  }
  // The queue is pumped before the frame because the fake mail was built on it. Use this rather
  // than game.step() alone wherever a mail is expected.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      queue.pump();
      game.step();
    }
  }
  std::string rated() { return engine::prefs().getString("rated"); }

  platform::ScopedSettings settings{testSettings()};
  platform::MainQueue queue;
  platform::FakeMail* mail = nullptr;
  std::vector<std::string> opened;
};

// The map asks after its own remote delay, not the level complete page's.
TEST_F(RatePages, LevelSelectionAsksAfterItsOwnDelay) {
  QlData::NeedRate = "no";
  // The two delays are far apart so that the count tells which was used. At 60 frames a second, 25
  // frames are 0.42 s, before the 0.5 s delay, and 40 are 0.67 s, after it but long before 3 s.
  QlData::AddDelay = 3;
  QlData::AddDelay_ls = 0.5f;
  const int before = QlData::mee->TempCount;
  ASSERT_TRUE(game.open("LevelSelection")) << game.log().dump();
  frames(25);
  EXPECT_EQ(QlData::mee->TempCount, before);
  frames(15);
  EXPECT_EQ(QlData::mee->TempCount, before + 1);
}

TEST_F(RatePages, TheSchedulerOpensTheStarsAtItsStepOverLevelSelection) {
  visitLevelSelection();
  EXPECT_FALSE(promptOpen());
  visitLevelSelection();
  ASSERT_TRUE(promptOpen()) << game.log().dump();
  EXPECT_TRUE(active(kStars));
  EXPECT_FALSE(active(kReview));
  EXPECT_FALSE(usable(std::string(kStars) + "/Submit"));
  visitLevelSelection();  // the prompt's step is behind: nothing changes
  EXPECT_TRUE(promptOpen());
}

TEST_F(RatePages, FourOrFiveStarsOpenTheStorePageAndTheyNeverComeBack) {
  // Both cases share one fixture, so the stored answer, the opened addresses and the mails are
  // cleared by hand before the prompt can open again.
  for (int stars : {4, 5}) {
    SCOPED_TRACE(stars);
    engine::prefs().setString("rated", "false");
    opened.clear();
    mail->sent.clear();
    nextRun();
    visitLevelSelection();
    visitLevelSelection();
    ASSERT_TRUE(promptOpen());
    // A second tap replaces the first. With 4 stars, images 1 to 4 turn white and the fifth stays
    // half grey.
    tap(star(3));
    tap(star(stars));
    for (int n = 1; n <= 5; ++n)
      EXPECT_EQ(starColour(n), n <= stars ? glm::vec4(1.0f) : glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    ASSERT_TRUE(usable(std::string(kStars) + "/Submit"));
    tap(std::string(kStars) + "/Submit");
    EXPECT_FALSE(promptOpen());
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.test/details?id=org.fletch.game"});
    // The answer is stored at the tap itself, before the mail has gone out.
    EXPECT_EQ(rated(), "true");
    // The mail leaves about a second after the request, and 70 frames are a little more than that.
    frames(70);
    ASSERT_EQ(mail->sent.size(), 1u);
    EXPECT_EQ(mail->sent[0].subject, "Fletch Review : " + std::to_string(stars));
    EXPECT_EQ(mail->sent[0].body, "PLAYER42\nNo Issues \n Rated stars : " + std::to_string(stars));

    // The count reaches 2 again here, so only the stored "true" keeps the prompt shut.
    nextRun();
    visitLevelSelection();
    visitLevelSelection();
    EXPECT_FALSE(promptOpen());
  }
}

TEST_F(RatePages, FewerStarsAskForAWrittenReviewSentFromSixCharacters) {
  visitLevelSelection();
  visitLevelSelection();
  tap(star(2));
  tap(std::string(kStars) + "/Submit");
  EXPECT_TRUE(promptOpen());
  EXPECT_FALSE(active(kStars));
  ASSERT_TRUE(active(kReview));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(rated(), "false");

  const std::string send = std::string(kReview) + "/Send";
  // The tap puts the focus in the text field, which is where typeText then writes.
  tap(std::string(kReview) + "/Text");
  auto& ui = world().system<engine::ui::UiSystem>();
  ui.typeText("short");
  frames(2);
  EXPECT_FALSE(usable(send));
  ui.typeText("!");
  frames(2);
  ASSERT_TRUE(usable(send));
  // Long enough for a mail to have gone, which shows that choosing two stars and typing send
  // nothing until Send is tapped.
  frames(70);
  EXPECT_TRUE(mail->sent.empty());
  tap(send);
  EXPECT_FALSE(promptOpen());
  EXPECT_EQ(rated(), "true");
  frames(70);
  ASSERT_EQ(mail->sent.size(), 1u);
  EXPECT_EQ(mail->sent[0].subject, "Fletch Review : 2");
  EXPECT_EQ(mail->sent[0].body, "PLAYER42\nshort! \n Rated stars : 2");
}

TEST_F(RatePages, ClosingOrBackKeepsThePromptForALaterRun) {
  struct Case {
    const char* name;
    bool backKey;
  };
  for (const Case c : {Case{"close button", false}, Case{"back key", true}}) {
    SCOPED_TRACE(c.name);
    mail->sent.clear();
    nextRun();
    visitLevelSelection();
    visitLevelSelection();
    ASSERT_TRUE(promptOpen());
    // A star has to be chosen first, since closing without one sends no mail.
    tap(star(2));
    if (c.backKey)
      back();
    else
      tap("/RatePrompt/Prompt/Board/Close");
    EXPECT_FALSE(promptOpen());
    EXPECT_EQ(scene(), "LevelSelection");  // back closed the prompt, not the page under it
    frames(70);
    ASSERT_EQ(mail->sent.size(), 1u);
    EXPECT_EQ(mail->sent[0].body, "PLAYER42\nSkipped \n Rated stars : 2");
    EXPECT_EQ(rated(), "false");

    nextRun();
    visitLevelSelection();
    visitLevelSelection();
    EXPECT_TRUE(promptOpen());
    EXPECT_TRUE(active(kStars));
    EXPECT_FALSE(active(kReview));
    // The extra frames let a mail caused by this second close arrive now, before the next case
    // clears the list and counts from zero.
    tap("/RatePrompt/Prompt/Board/Close");
    frames(70);
  }
}

}  // namespace
