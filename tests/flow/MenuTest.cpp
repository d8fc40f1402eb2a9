// The menu through its real scene: entry tweens and camera drift at chosen times, the settings
// page and its sound label shared with the pause page, and the more-games link.
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Image.h"
#include "gameplay/UIManager.h"
#include "platform/settings/Settings.h"
#include "shell/Links.h"
#include "shell/Menu.h"
#include "shell/Settings.h"
#include "tests/flow/FlowFixture.h"

namespace flow_test {
namespace {

constexpr const char* kPage = "/Canvas/MenuPage";

class MenuFlow : public Flow {
 public:
  void openMenu() {
    ASSERT_TRUE(game.open("Menu")) << game.log().dump();
    game.step();  // the menu's first frame
  }
  glm::vec3 at(const std::string& path) { return obj(path).transform().position(); }
};

TEST_F(MenuFlow, ButtonsFlyInFromOffTheirPlacesAndTheTitlePopsOpen) {
  ASSERT_TRUE(game.open("Menu"));
  // Where the scene puts them, before the menu's first frame moves anything.
  const glm::vec3 play = at(std::string(kPage) + "/Play");
  const glm::vec3 settings = at(std::string(kPage) + "/Settings");
  const glm::vec3 awards = at(std::string(kPage) + "/Corner/Awards");
  const glm::vec3 scores = at(std::string(kPage) + "/Corner/Scores");
  game.step();
  EXPECT_TRUE(GameManager::isCameFromStarting);
  // Within the delays every button waits at its start value.
  EXPECT_NEAR(at(std::string(kPage) + "/Play").y, -200.0f, 0.5f);
  EXPECT_NEAR(at(std::string(kPage) + "/Settings").x, -100.0f, 0.5f);
  EXPECT_NEAR(at(std::string(kPage) + "/Corner/Awards").y, 1000.0f, 0.5f);
  EXPECT_LT(obj(std::string(kPage) + "/Title").transform().localScale().x, 0.1f);
  game.step(32);  // 0.55 s: the award button has started, the score button (0.6 s) not yet
  EXPECT_LT(at(std::string(kPage) + "/Corner/Awards").y, 999.0f);
  EXPECT_NEAR(at(std::string(kPage) + "/Corner/Scores").y, 1000.0f, 0.5f);
  game.step(40);  // 1.2 s: all in place
  EXPECT_NEAR(at(std::string(kPage) + "/Play").y, play.y, 0.5f);
  EXPECT_NEAR(at(std::string(kPage) + "/Settings").x, settings.x, 0.5f);
  EXPECT_NEAR(at(std::string(kPage) + "/Corner/Awards").y, awards.y, 0.5f);
  EXPECT_NEAR(at(std::string(kPage) + "/Corner/Scores").y, scores.y, 0.5f);
  game.step(20);  // 1.5 s
  EXPECT_NEAR(obj(std::string(kPage) + "/Title").transform().localScale().x, 1.0f, 0.01f);
}

TEST_F(MenuFlow, TheCameraSwingsAndSlidesForEver) {
  openMenu();
  struct When {
    int frame;
    float yaw, x;
  };
  // Turns 90 -> 75 -> 90 over 20 s each; slides -4 -> 0 -> -4 over 6 s each; both linear.
  const When whens[] = {{180, 87.75f, -2.0f},
                        {360, 85.5f, 0.0f},
                        {600, 82.5f, -2.667f},
                        {1200, 75.0f, -1.333f},
                        {1800, 82.5f, 0.0f}};
  int frame = 0;
  for (const When& w : whens) {
    game.step(w.frame - frame);
    frame = w.frame;
    const auto& cam = obj("/Main Camera").transform();
    EXPECT_NEAR(cam.localEulerAngles().y, w.yaw, 0.15f) << "frame " << w.frame;
    EXPECT_NEAR(cam.localPosition().x, w.x, 0.05f) << "frame " << w.frame;
  }
}

TEST_F(MenuFlow, SettingsOpensOverTheMenuAndClosesBackToIt) {
  openMenu();
  tap(std::string(kPage) + "/Settings");
  EXPECT_TRUE(active("/Canvas/SettingsPage"));
  EXPECT_FALSE(active(kPage));
  game.step(90);
  auto* backdrop = obj("/Canvas/SettingsPage").getComponent<engine::ui::Image>();
  EXPECT_NEAR(backdrop->color.a, 0.8f, 0.01f);
  tap("/Canvas/SettingsPage/Board/Close");
  EXPECT_TRUE(active("/Canvas/SettingsPage"));
  EXPECT_TRUE(active(kPage)) << "the menu shows under the page as it leaves, not an empty scene";
  game.step(60);
  EXPECT_FALSE(active("/Canvas/SettingsPage"));
  EXPECT_TRUE(active(kPage));
}

// Awards: every level of both worlds with its best medal, a lock where it is not open yet and a
// dash where it is open but not won; Scores: the bests and their total. Read at each opening.
TEST_F(MenuFlow, AwardsAndScoresShowEveryLevelsRecordInBothWorlds) {
  auto& store = engine::prefs();
  store.setInt("lvlsUnlocked", 4);
  store.setInt("ForestMedal1", 3);
  store.setInt("ForestBest1", 400);
  store.setInt("ForestMedal3", 1);
  store.setInt("ForestBest3", 120);
  openMenu();
  game.step(80);
  auto cell = [&](const char* page, const char* world, int level) {
    return std::string("/Canvas/") + page + "/Board/" + world + "/Cells/Level" +
           std::to_string(level);
  };
  auto shows = [&](const std::string& c) {
    for (const char* part : {"Medal", "Score", "Lock", "None"})
      if (active(c + "/" + part)) return std::string(part);
    return std::string("nothing");
  };

  tap(std::string(kPage) + "/Corner/Awards");
  ASSERT_TRUE(active("/Canvas/AwardsPage"));
  EXPECT_EQ(obj("/Canvas/AwardsPage/Board/Forest/Cells").childCount(), 13u);
  EXPECT_EQ(obj("/Canvas/AwardsPage/Board/City/Cells").childCount(), 8u);
  const struct {
    int level;
    const char* shows;
    const char* style;
  } forest[] = {{1, "Medal", "medal-gold"},
                {2, "None", ""},
                {3, "Medal", "medal-bronze"},
                {4, "None", ""},
                {5, "Lock", ""},
                {13, "Lock", ""}};
  for (const auto& c : forest) {
    SCOPED_TRACE(c.level);
    const std::string at = cell("AwardsPage", "Forest", c.level);
    EXPECT_EQ(text(at + "/Number"), std::to_string(c.level));
    EXPECT_EQ(shows(at), c.shows);
    if (*c.style) {
      EXPECT_EQ(obj(at + "/Medal").getComponent<engine::ui::Image>()->style, c.style);
    }
  }
  EXPECT_EQ(shows(cell("AwardsPage", "City", 1)), "Lock") << "the city is not bought yet";
  EXPECT_TRUE(active("/Canvas/AwardsPage/Board/City/Note"));
  EXPECT_EQ(text("/Canvas/AwardsPage/Board/Total/Text"), "Gold 1    Silver 0    Bronze 1");
  back();
  game.step(61);
  EXPECT_FALSE(active("/Canvas/AwardsPage"));

  // Won since: the city, bought and played, shows on the next opening.
  store.setInt("world2Unlock", 1);
  store.setInt("CityMedal1", 2);
  store.setInt("CityBest1", 650);
  tap(std::string(kPage) + "/Corner/Scores");
  ASSERT_TRUE(active("/Canvas/ScoresPage"));
  EXPECT_EQ(shows(cell("ScoresPage", "Forest", 1)), "Score");
  EXPECT_EQ(text(cell("ScoresPage", "Forest", 1) + "/Score"), "400");
  EXPECT_EQ(shows(cell("ScoresPage", "Forest", 2)), "None");
  EXPECT_EQ(text(cell("ScoresPage", "City", 1) + "/Score"), "650");
  EXPECT_EQ(shows(cell("ScoresPage", "City", 2)), "Lock");
  EXPECT_FALSE(active("/Canvas/ScoresPage/Board/City/Note"));
  EXPECT_EQ(text("/Canvas/ScoresPage/Board/Total/Text"), "Total  1170");
  back();  // the page that shows closes, though the awards page comes first in the scene
  game.step(61);
  EXPECT_FALSE(active("/Canvas/ScoresPage"));
  EXPECT_EQ(scene(), "Menu");
  EXPECT_FALSE(active("/Canvas/ExitPage"));
}

TEST_F(MenuFlow, TheSoundLabelIsSharedWithThePausePage) {
  // Switched off on the pause page of a level...
  GameManager::lvlNumber = 2;
  GameManager::isCameFromStarting = true;
  ASSERT_TRUE(game.open("level1"));
  game.step();
  UIManager::obj->OnPauseClick();
  UIManager::obj->OnAudioClick();
  EXPECT_EQ(text("/Canvas/PausePage/Panel/Sound/Label"), "Sound off");
  UIManager::obj->OnPausefrmHome();
  ASSERT_TRUE(reach("Menu", 2));
  // ...the settings page shows it off, and switching it there reaches the pause page again.
  game.step();
  game.component<Menu>(kPage)->OnSettingsClick();
  game.step();
  EXPECT_EQ(text("/Canvas/SettingsPage/Board/Sound/Label"), "Sound off");
  game.component<Settings>("/Canvas/SettingsPage")->OnAudioClick();
  EXPECT_EQ(text("/Canvas/SettingsPage/Board/Sound/Label"), "Sound on");
  EXPECT_EQ(world().system<engine::AudioSystem>().listenerVolume(), 1.0f);
}

TEST_F(MenuFlow, MoreGamesOpensTheStoreSearchForTheMakerAsAnHttpsPage) {
  std::string error;
  auto settings = platform::Settings::parse(
      R"({"game": {"makerStoreName": "Fletch Studio"},
          "store": {"searchUrl": "https://store.example/search?q={query}"}})",
      "test settings", error);
  ASSERT_TRUE(settings) << error;
  platform::ScopedSettings installed(std::move(*settings));
  std::vector<std::string> opened;
  shell::setLinkLaunch([&](const std::string& url, std::string*) {
    opened.push_back(url);
    return pid_t{0};
  });
  openMenu();
  game.step(80);
  tap(std::string(kPage) + "/Corner/More");
  shell::setLinkLaunch({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with("https://store.example/search?q=pub")) << opened[0];
  EXPECT_NE(opened[0].find("Fletch%20Studio"), std::string::npos) << opened[0];
  EXPECT_TRUE(game.log().contains("link opened: " + opened[0]));
  EXPECT_TRUE(active(kPage));
}

// As shipped (no maker store named) the buttons would do nothing: neither is shown, and a call
// by name only says why.
TEST_F(MenuFlow, WithoutAStoreNameMoreGamesIsNotShownAndOnlySaysSo) {
  int launched = 0;
  shell::setLinkLaunch([&](const std::string&, std::string*) {
    ++launched;
    return pid_t{0};
  });
  openMenu();
  game.step(80);
  EXPECT_FALSE(active(std::string(kPage) + "/Corner/More"));
  EXPECT_TRUE(active(std::string(kPage) + "/Corner/Scores"));
  game.component<Menu>(kPage)->OnSettingsClick();
  game.step();
  EXPECT_TRUE(active("/Canvas/SettingsPage/Board/Sound"));
  EXPECT_FALSE(active("/Canvas/SettingsPage/Board/More"));
  game.component<Menu>(kPage)->mgBtnClick();
  shell::setLinkLaunch({});
  EXPECT_EQ(launched, 0);
  EXPECT_TRUE(game.log().contains(engine::log::Level::Warning, "game.makerStoreName"));
}

}  // namespace
}  // namespace flow_test
