// Toasts and yes/no dialogs on the device overlay the start-up scene makes.
#include "engine/core/World.h"
#include "platform/settings/Settings.h"
#include "shell/GetDeviceId.h"
#include "shell/Links.h"
#include "shell/MyToast.h"
#include "shell/NativeDialog.h"
#include "tests/flow/FlowFixture.h"

namespace flow_test {
namespace {

// Adds start-up and toast helpers to the flow fixture. A test that needs the overlay calls
// openStartup first, since that scene makes it.
class Device : public Flow {
 public:
  void openStartup() {
    ASSERT_TRUE(game.open("startup"));
    game.step();
    ASSERT_TRUE(MyToast::mee);
  }
  // An inactive toast reads as empty whatever its label still holds, so comparing with "" means
  // that no toast is showing.
  std::string toast() { return active("/Device/Toast") ? text("/Device/Toast/Text") : ""; }
};

TEST_F(Device, ToastsShowOneAfterAnotherInOrder) {
  openStartup();
  MyToast::show("first");
  MyToast::show("second");
  EXPECT_EQ(toast(), "first");
  // At 60 frames a second a toast lasts about 2 s, or 120 frames. Frame 115 falls just before the
  // change and frame 125 just after it; 120 more frames take the second toast past its own end.
  game.step(115);
  EXPECT_EQ(toast(), "first");
  game.step(10);
  EXPECT_EQ(toast(), "second");
  game.step(120);
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(game.log().count("toast: first"), 1);
  EXPECT_EQ(game.log().count("toast: second"), 1);
}

// A negative toast time falls back to the default with a warning, and the queue moves on.
TEST_F(Device, ANegativeToastTimeKeepsTheQueueMoving) {
  std::string error;
  auto settings =
      platform::Settings::parse(R"({"device": {"toastSeconds": -3}})", "test settings", error);
  ASSERT_TRUE(settings) << error;
  // Installed before the scene opens, so the overlay meets the negative time whenever it reads it.
  platform::ScopedSettings installed(std::move(*settings));
  openStartup();
  MyToast::show("first");
  MyToast::show("second");
  game.step(60);
  EXPECT_EQ(toast(), "first");
  // Frame 125 in all, the same moment at which the default time has moved the queue on.
  game.step(65);
  EXPECT_EQ(toast(), "second");
  game.step(125);
  EXPECT_EQ(toast(), "");
  EXPECT_TRUE(game.log().contains(engine::log::Level::Warning, "device.toastSeconds"));
}

TEST_F(Device, ToastsKeepRealTimeAndOutliveTheScene) {
  openStartup();
  world().setTimeScale(0.0f);
  MyToast::show("paused");
  // Game time stands still at scale 0, so the toast can run out here only by real time.
  game.step(125);
  EXPECT_EQ(toast(), "");
  world().setTimeScale(1.0f);
  world().requestScene("Menu");
  game.step();
  MyToast::show("in the menu");
  EXPECT_EQ(toast(), "in the menu");
}

TEST_F(Device, ADialogAnswersYesOrNoOnceAndIsGoneAfter) {
  openStartup();
  std::vector<std::string> opened;
  // Records the link instead of opening it, so the test starts no browser.
  shell::setLinkLaunch([&](const std::string& url, std::string*) {
    opened.push_back(url);
    return pid_t{0};
  });
  std::vector<bool> answers;
  NativeDialog offer("A gift", "Open the page?");
  offer.SetUrlString("https://example.org/gift");
  shell::showDialog(offer, [&](bool yes) { answers.push_back(yes); });
  game.step();
  EXPECT_EQ(text("/Dialog/Board/Title"), "A gift");
  // The offer named no buttons, so these are the default labels.
  EXPECT_EQ(text("/Dialog/Board/Yes/Label"), "Yes");
  EXPECT_EQ(text("/Dialog/Board/No/Label"), "No");
  tap("/Dialog/Board/Yes");
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(game.find("/Dialog"), nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/gift"});

  // No, through the back key this time; nothing opens.
  shell::showDialog(NativeDialog("Rate us", "Now?", "Sure", "Later"),
                    [&](bool yes) { answers.push_back(yes); });
  game.step();
  EXPECT_EQ(text("/Dialog/Board/No/Label"), "Later");
  back();
  // The second press finds the dialog already answered and must not add another answer.
  back();
  game.step(10);
  // The launcher refers to the local list, so it is replaced before the list goes out of scope.
  shell::setLinkLaunch({});
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(game.find("/Dialog"), nullptr);
}

TEST_F(Device, WithoutTheOverlayADialogIsAnsweredNoAndAToastIsLogged) {
  ASSERT_TRUE(game.open("LevelSelection"));
  // These pointers are static and can outlast a scene, so both are cleared by hand.
  NativeDialogs::instance = nullptr;
  MyToast::mee = nullptr;
  int noes = 0;
  shell::showDialog(NativeDialog("T", "M"), [&](bool yes) { noes += yes ? 0 : 1; });
  // No frame is stepped in between: the answer has to come within the call itself.
  EXPECT_EQ(noes, 1);
  MyToast::show("hello");
  EXPECT_TRUE(game.log().contains("toast (no overlay in this scene): hello"));
}

TEST_F(Device, TheDeviceIdLabelShowsTheIdAfterItsPrefix) {
  shell::setDeviceIdSource([] { return std::string("3f2a9c"); });
  engine::SceneObject* o = world().createObject("Id");
  auto* label = o->addComponent<engine::ui::Text>();
  // The label is set before the first step, so it is there when the component first runs.
  o->addComponent<GetDeviceId>()->MyText = label;
  game.step();
  shell::setDeviceIdSource({});
  EXPECT_EQ(label->text, "Nag : 3f2a9c");
}

}  // namespace
}  // namespace flow_test
