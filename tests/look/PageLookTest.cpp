// The icons and moving numbers of the real pages: the sound button's icon follows the sound
// switch, and the complete page counts its score and coins up while the texts hold the values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "gameplay/GameManager.h"
#include "tests/harness/GameHarness.h"

namespace {

using engine::ui::Text;

// Icons are compared by their enum name, so a mismatch prints as two readable words and not as two
// numbers.
std::string iconName(const Text& t) {
  return std::string(engine::enumName(t.icon));
}

TEST(PageLook, TheSoundButtonsIconFollowsTheSwitchOnThePauseAndSettingsPages) {
  struct Case {
    const char* scene;
    // Pairs of object path and method, sent in order before the button is looked at.
    std::vector<std::pair<const char*, const char*>> open;  // by-name calls
    const char* button;
    const char* click;  // on `clickOn`
    const char* clickOn;
  };
  const Case cases[] = {
      {"level1",
       {{"/Canvas", "OnPauseClick"}},
       "/Canvas/PausePage/Panel/Sound",
       "OnAudioClick",
       "/Canvas"},
      {"Menu",
       {{"/Canvas/MenuPage", "OnSettingsClick"}},
       "/Canvas/SettingsPage/Board/Sound",
       "OnAudioClick",
       "/Canvas/SettingsPage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // A new harness for each scene. The first case ends with the sound off and the second expects
    // to begin with it on, so the switch must not carry over between them.
    testing_support::GameHarness game;
    GameManager::lvlNumber = 1;
    ASSERT_TRUE(game.open(c.scene)) << game.log().dump();
    game.step(30);
    for (auto [path, method] : c.open) ASSERT_TRUE(game.find(path)->sendMessage(method));
    game.step(60);
    // The button's two parts hang below it: "/Canvas/PausePage/Panel/Sound" leads to
    // ".../Sound/Icon" and ".../Sound/Label".
    const std::string button = c.button;
    auto* icon = game.component<Text>(button + "/Icon");
    auto* label = game.component<Text>(button + "/Label");
    ASSERT_TRUE(icon && label);
    EXPECT_EQ(label->text, "Sound on");
    EXPECT_EQ(iconName(*icon), "sound-on");
    ASSERT_TRUE(game.find(c.clickOn)->sendMessage(c.click));
    // One frame is all the page gets to change both label and icon after the click.
    game.step();
    EXPECT_EQ(label->text, "Sound off");
    EXPECT_EQ(iconName(*icon), "sound-off");
  }
}

TEST(PageLook, TheHudShowsAnArrowAndATargetBesideTheirCounts) {
  testing_support::GameHarness game;
  GameManager::lvlNumber = 1;
  ASSERT_TRUE(game.open("level1")) << game.log().dump();
  game.step(30);
  EXPECT_EQ(iconName(*game.component<Text>("/Canvas/Header/Arrows/Icon")), "arrow");
  EXPECT_EQ(iconName(*game.component<Text>("/Canvas/Header/TargetsGroup/Label")), "target");
  EXPECT_EQ(iconName(*game.component<Text>("/Canvas/Header/PauseButton/Icon")), "pause");
}

TEST(PageLook, TheCompletePageCountsScoreAndCoinsUpToTheirValues) {
  testing_support::GameHarness game;
  GameManager::lvlNumber = 12;
  GameManager::isCameFromStarting = true;
  ASSERT_TRUE(game.open("level1")) << game.log().dump();
  game.step(30);
  ASSERT_TRUE(game.find("/Canvas")->sendMessage("ShowComplete"));
  auto* score = game.component<Text>("/Canvas/CompletePage/Board/Score/Value");
  auto* coins = game.component<Text>("/Canvas/CompletePage/Board/Coins/Value");
  ASSERT_TRUE(score && coins);
  EXPECT_EQ(iconName(*game.component<Text>("/Canvas/CompletePage/Board/Coins/Icon")), "coins");
  // Taken before a single frame has passed since ShowComplete, so the text must hold the final
  // amount from the start.
  const std::string paid = coins->text;
  ASSERT_GT(std::stoi(paid), 0);
  // shownText, when set, is what the player sees in place of text. During the count-up it holds
  // the running number; without it the text itself is on screen.
  auto shown = [](const Text& t) { return std::stoi(t.shownText ? *t.shownText : t.text); };
  std::vector<int> coinSteps;
  for (int frame = 0; frame < 120; ++frame) {
    game.step();
    EXPECT_EQ(coins->text, paid) << "the paid amount is what the page holds throughout";
    coinSteps.push_back(shown(*coins));
  }
  // Index 50 is the value after the 51st frame since ShowComplete, so the count may not start
  // before then.
  EXPECT_EQ(coinSteps[50], 0) << "still hidden behind its row's entry";
  // Some frame must show a value strictly between 0 and the paid amount. With 20 paid, a jump
  // straight from 0 to 20 would fail here although it passes the checks on the first and last
  // values.
  EXPECT_TRUE(std::any_of(coinSteps.begin(), coinSteps.end(), [&](int v) {
    return v > 0 && v < std::stoi(paid);
  })) << "it passes through the numbers between";
  // Repeated values are fine, a step back is not.
  EXPECT_TRUE(std::is_sorted(coinSteps.begin(), coinSteps.end()));
  EXPECT_EQ(coinSteps.back(), std::stoi(paid));
  EXPECT_EQ(shown(*score), std::stoi(score->text));
}

}  // namespace
