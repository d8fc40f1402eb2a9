// The rating prompt over a real progress store and a real submission server (STARTTLS and a
// login, a CA made by the test): what opens, what is stored, and the mail that arrives.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SqlitePrefs.h"
#include "engine/ui/UiSystem.h"
#include "platform/events/MainQueue.h"
#include "platform/mail/MailPassword.h"
#include "platform/mail/SmtpMail.h"
#include "platform/settings/Settings.h"
#include "services/MailHandler.h"
#include "services/RateManager.h"
#include "services/RemoteConfigManager.h"
#include "services/ReviewMail.h"
#include "shell/Links.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TempDir.h"

using services::RemoteConfigManager;
using testing_support::TempDir;

namespace {

constexpr const char* kUser = testing_support::SmtpTestServer::kUser;
// The tests look for this text in the captured log lines, so it has to be a string that would not
// turn up there by chance.
constexpr const char* kPassword = "s3cret-arrow-9921";

platform::Settings testSettings() {
  std::string error;
  auto s =
      platform::Settings::parse(R"({"game": {"name": "Fletch", "packageName": "org.fletch.game"},
      "store": {"detailsUrl": "https://store.test/details?id={id}"},
      "mail": {"reviewMailbox": "reviews@fletch.test"}})",
                                "test settings", error);
  return s.value_or(platform::Settings());
}

class RatePrompt : public ::testing::Test {
 protected:
  // The order matters: the password variable is set before the server and the sender exist, and
  // the server must be ready before useMail reads its port and CA file.
  void SetUp() override {
    engine::log::setConsole(engine::log::Console::Off);
    ::setenv(platform::kSmtpPasswordVariable, kPassword, 1);
    server = std::make_unique<testing_support::SmtpTestServer>(dir.path(), kPassword);
    ASSERT_TRUE(server->ready()) << server->log();
    useMail(server->caFile().string());

    // A real store in a fresh directory, so "rated" has no value at first and reads as "" rather
    // than "false" until an answer is stored.
    engine::setPrefs(engine::openDefaultPrefs(dir.path() / "data"));
    shell::setLinkLaunch([this](const std::string& url, std::string*) {
      opened.push_back(url);
      return pid_t(0);
    });
    RateManager::RateCountt = 0;
    RemoteConfigManager::BackendUserID = "PLAYER42";
    build();
  }
  void TearDown() override {
    // The sender was built on this fixture's queue, so it is dropped while that queue still
    // exists.
    services::setReviewMail(nullptr);
    shell::setLinkLaunch({});
    ::unsetenv(platform::kSmtpPasswordVariable);
  }

  // Installs a new sender in place of the current one, so a test can call it again to change the
  // trusted CA before anything is mailed.
  void useMail(const std::string& caFile) {
    platform::MailConfig config;
    config.host = "localhost";
    config.port = server->port();
    config.user = kUser;
    config.caFile = caFile;
    services::setReviewMail(std::make_unique<platform::SmtpMail>(config, queue));
  }

  // The prompt as a scene lays it out: the whole prompt, the stars panel, the review form.
  void build() {
    world.system<engine::ui::UiSystem>();
    prompt = world.createObject("Rate");
    auto* stars = world.createObject("Stars", prompt);
    auto* review = world.createObject("Review", prompt);
    // The form starts hidden and Submit starts disabled, so the tests can tell that choosing stars
    // is what changes them.
    review->setActive(false);
    rate = prompt->addComponent<RateManager>();
    // The images are added in star order because RateCount takes a zero-based index into them:
    // RateCount(4) means five stars and leaves RateCountt at 5.
    for (int i = 0; i < 5; ++i)
      rate->starImage.push_back(
          world.createObject("Star" + std::to_string(i), stars)->addComponent<engine::ui::Image>());
    rate->submitBtns = world.createObject("Submit", stars)->addComponent<engine::ui::Button>();
    rate->submitBtns.get()->interactable = false;
    rate->submitReviewBtns =
        world.createObject("SubmitReview", review)->addComponent<engine::ui::Button>();
    rate->Txtcontent = world.createObject("Text", review)->addComponent<engine::ui::InputField>();
    rate->RateHolder = stars;
    rate->ReviewHolder = review;
    rate->Rateobjj = prompt;
    // The mail handler gets an object of its own, outside the prompt, because the prompt is
    // already inactive when the mail goes out a second later.
    world.createObject("Mail")->addComponent<MailHandler>();
    // One frame lets the new components start before a test calls them directly.
    world.step(1.0f / 60);
  }

  // Turns seconds into whole frames of a sixtieth, cutting off any fraction: 0.1 gives 6 frames
  // and 1.5 gives 90.
  void frames(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      queue.pump();
      world.step(1.0f / 60);
    }
  }

  std::vector<nlohmann::json> inbox() const { return server->inbox(); }

  // Waits for the mail sent a second after the request, or for its failure line.
  bool mailSettled() {
    return testing_support::pumpUntil(
        [&] {
          queue.pump();
          world.step(1.0f / 60);
        },
        [&] { return log.contains("success") || log.contains("mail not sent"); },
        std::chrono::seconds(30));
  }

  // Mail travels with CRLF line ends, while the expected texts are written with plain \n.
  static std::string body(const nlohmann::json& mail) {
    return testing_support::withoutCrlf(mail["body"].get<std::string>());
  }

  std::string rated() const { return engine::prefs().getString("rated"); }

  // Members are destroyed in reverse order: the world goes before the queue it was pumped with,
  // and the server before the directory it works in.
  TempDir dir;
  platform::ScopedSettings settings{testSettings()};
  platform::MainQueue queue;
  engine::log::Capture log;
  std::unique_ptr<testing_support::SmtpTestServer> server;
  engine::World world;
  engine::SceneObject* prompt = nullptr;
  RateManager* rate = nullptr;
  std::vector<std::string> opened;
};

TEST_F(RatePrompt, FiveStarsOpenTheStorePageStoreRatedAndMailOnce) {
  // The later choice wins: index 2 would be three stars, index 4 makes it five.
  rate->RateCount(2);
  rate->RateCount(4);
  for (auto& star : rate->starImage) EXPECT_EQ(star.get()->color, glm::vec4(1.0f));
  EXPECT_EQ(RateManager::RateCountt, 5);
  EXPECT_TRUE(rate->submitBtns.get()->interactable);
  rate->OnSubmitRate();
  EXPECT_EQ(opened, std::vector<std::string>{"https://store.test/details?id=org.fletch.game"});
  EXPECT_EQ(rated(), "true");
  EXPECT_FALSE(prompt->activeSelf());
  ASSERT_TRUE(mailSettled());
  auto mails = inbox();
  ASSERT_EQ(mails.size(), 1u) << log.dump();
  EXPECT_EQ(mails[0]["subject"].get<std::string>(), "Fletch Review : 5");
  EXPECT_EQ(body(mails[0]), "PLAYER42\nNo Issues \n Rated stars : 5");
  // The sender address is the account that logged in, not the mailbox that receives the review.
  EXPECT_EQ(mails[0]["from"].get<std::string>(), kUser);
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(kPassword), std::string::npos);
}

TEST_F(RatePrompt, FewStarsAskForAReviewWhichIsMailedWhenLongEnough) {
  rate->RateCount(2);
  // Index 2 is the third star, so the image at index 3 is the first that must stay grey.
  EXPECT_EQ(rate->starImage[3].get()->color, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
  rate->OnSubmitRate();
  EXPECT_TRUE(rate->ReviewHolder.get()->activeSelf());
  EXPECT_FALSE(rate->RateHolder.get()->activeSelf());
  EXPECT_TRUE(opened.empty());
  // Sending the player to the form is not yet an answer, so nothing has been stored.
  EXPECT_EQ(rated(), "");
  rate->Txtcontent.get()->setText("short");
  // The button follows the text only as frames run. Five characters leave it disabled and the
  // sixth enables it.
  frames(0.1f);
  EXPECT_FALSE(rate->submitReviewBtns.get()->interactable);
  rate->Txtcontent.get()->setText("short!");
  frames(0.1f);
  EXPECT_TRUE(rate->submitReviewBtns.get()->interactable);
  EXPECT_TRUE(inbox().empty());
  rate->SubmittReview();
  EXPECT_EQ(rated(), "true");
  ASSERT_TRUE(mailSettled());
  auto mails = inbox();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0]["subject"].get<std::string>(), "Fletch Review : 3");
  EXPECT_EQ(body(mails[0]), "PLAYER42\nshort! \n Rated stars : 3");
}

TEST_F(RatePrompt, ClosingMailsASkipOnlyAfterAStarAndLeavesRatedAlone) {
  // No star has been chosen yet, so this close must stay silent. The 1.5 s outlast the one-second
  // mail delay, and the single mail counted at the end belongs to the second close.
  rate->CloseRate();
  frames(1.5f);
  EXPECT_FALSE(log.contains("Rated stars"));
  rate->RateCount(1);
  RemoteConfigManager::BackendUserID.clear();  // as after a failed login
  rate->CloseRate();
  ASSERT_TRUE(mailSettled());
  auto mails = inbox();
  ASSERT_EQ(mails.size(), 1u);
  // With no player id the first line of the body is empty but still there, so the layout stays the
  // same.
  EXPECT_EQ(body(mails[0]), "\nSkipped \n Rated stars : 2");
  EXPECT_EQ(rated(), "");
}

TEST_F(RatePrompt, AnUntrustedServerDropsTheMailAndTheGameGoesOn) {
  useMail("");  // the system store does not know the test CA
  rate->RateCount(4);
  rate->OnSubmitRate();
  ASSERT_TRUE(mailSettled());
  // Said once, with the reason.
  EXPECT_EQ(log.count("mail not sent"), 1) << log.dump();
  EXPECT_TRUE(log.contains(engine::log::Level::Warning, "mail not sent: ")) << log.dump();
  EXPECT_TRUE(inbox().empty());
  // The answer is stored when it is submitted and does not depend on the mail arriving, so a
  // failed mail does not make the prompt come back.
  EXPECT_EQ(rated(), "true");
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(kPassword), std::string::npos);
}

}  // namespace
