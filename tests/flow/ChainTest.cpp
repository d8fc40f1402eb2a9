// Launch to menu through the real scenes, the loading bar's fill over time, the music across
// the loading scene, the survival markers, and the scene changes that cannot happen.
#include <cmath>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Image.h"
#include "progression/LevelComplete.h"
#include "progression/SelectLevel.h"
#include "progression/characterSelection.h"
#include "shell/FirstSceneController.h"
#include "shell/PlaceholderPage.h"
#include "shell/StartupStep.h"
#include "tests/flow/FlowFixture.h"

namespace flow_test {
namespace {

float fill(Flow& f) {
  return f.obj("/Canvas/Bar/Fill").getComponent<engine::ui::Image>()->fillAmount;
}

float outQuad(float t) {
  return 1.0f - (1.0f - t) * (1.0f - t);
}

TEST_F(Flow, LaunchGoesThroughStartUpIntroAndLoadingToTheMenu) {
  ASSERT_TRUE(game.open("0")) << game.log().dump();
  EXPECT_EQ(scene(), "startup");
  ASSERT_TRUE(reach("intro", 200)) << game.log().dump();
  EXPECT_TRUE(game.log().contains("no online services"));
  EXPECT_NE(game.component<FirstSceneController>("/Intro"), nullptr);

  // The intro lasts 3 s of game time from its first frame.
  int introFrames = 0;
  while (scene() == "intro" && introFrames < 400) {
    game.step();
    ++introFrames;
  }
  EXPECT_NEAR(introFrames, 181, 1);
  ASSERT_EQ(scene(), "loading");
  EXPECT_EQ(loading::sceneName, "Menu");

  // The bar follows out-quad over 3 s: 0 at the start, 0.75 at half time, full at the end. The
  // tween takes its first step in the scene's first frame.
  struct At {
    int frame;
    float fill;
  };
  int frame = 0;
  for (const At a : {At{1, outQuad(1 / 180.0f)}, At{90, 0.75f}, At{180, 1.0f}}) {
    game.step(a.frame - frame);
    frame = a.frame;
    EXPECT_NEAR(fill(*this), a.fill, 0.002f) << "frame " << a.frame;
  }
  ASSERT_TRUE(reach("Menu", 3)) << game.log().dump();
  game.step();
  EXPECT_NE(music().find("MenuBG"), std::string::npos) << music();
}

TEST_F(Flow, TheLoadingSceneSilencesTheMusicAndTheLevelStartsItsOwn) {
  ASSERT_TRUE(game.open("Menu"));
  game.step(2);
  ASSERT_NE(music(), "");
  const std::string menuMusic = music();
  // Play, the first level on the map, then the bow shop's play button, which goes through
  // loading into the level.
  tap("/Canvas/MenuPage/Play");
  ASSERT_TRUE(reach("LevelSelection", 2));
  EXPECT_EQ(music(), menuMusic);  // a direct change keeps the music going
  game.step();
  characterSelection::mee->hidePage();  // the archer page the map opens with
  SelectLevel::mee->LoadLevel(1);
  game.step(120);
  tap("/Canvas/Shop/Board/Play");
  ASSERT_TRUE(reach("loading", 2));
  EXPECT_EQ(music(), "");
  EXPECT_EQ(loading::sceneName, "level1");
  ASSERT_TRUE(reach("level1", 200)) << game.log().dump();
  game.step(2);
  EXPECT_NE(music(), "");
  EXPECT_NE(music(), menuMusic);
}

TEST_F(Flow, ALevelChosenOnTheMapOpensInTheForestScene) {
  engine::prefs().setInt("lvlsUnlocked", 4);
  ASSERT_TRUE(game.open("LevelSelection"));
  game.step();
  characterSelection::mee->hidePage();  // the archer page the map opens with
  SelectLevel::mee->LoadLevel(4);
  game.step(120);
  tap("/Canvas/Shop/Board/Play");
  EXPECT_EQ(GameManager::lvlNumber, 4);
  ASSERT_TRUE(reach("level1", 200));
  EXPECT_NE(game.find("/Levels/L4"), nullptr);
  EXPECT_TRUE(active("/Levels/L4"));
}

TEST_F(Flow, MarkedObjectsOutliveTwoSceneChangesAndTheWakeMarkerActsFirst) {
  ASSERT_TRUE(game.open(std::string(FLETCH_FLOW_TEST_DATA) + "/markers.json"));
  // Before any first frame only the wake marker has acted.
  EXPECT_TRUE(world().keptOnLoad(obj("/OnWake")));
  EXPECT_FALSE(world().keptOnLoad(obj("/OnStart")));
  EXPECT_FALSE(world().keptOnLoad(obj("/OnStart2")));
  game.step();
  engine::Ref<engine::SceneObject> kept[] = {&obj("/OnWake"), &obj("/OnStart"), &obj("/OnStart2")};
  engine::Ref<engine::SceneObject> plain = &obj("/Plain");
  for (const char* next : {"LevelSelection", "AdsTest"}) {
    world().requestScene(next);
    game.step();
    ASSERT_EQ(scene(), next);
  }
  for (auto& k : kept) EXPECT_TRUE(k) << "a marked object was destroyed";
  EXPECT_FALSE(plain);
}

TEST_F(Flow, AStartUpServiceThatNeverAnswersTimesOutWithAWarning) {
  struct Silent : shell::StartupService {
    std::string name() const override { return "silent test backend"; }
    void begin(engine::World&, std::function<void()>) override {}
  };
  shell::setStartupService(std::make_unique<Silent>());
  ASSERT_TRUE(game.open("0"));
  const bool reached = reach("intro", 60 * 9);
  shell::setStartupService(nullptr);
  ASSERT_TRUE(reached);
  EXPECT_GE(world().time().time, 8.0);
  EXPECT_TRUE(game.log().contains(engine::log::Level::Warning,
                                  "(silent test backend) did not finish within 8 s"))
      << game.log().dump();
}

TEST_F(Flow, ASceneChangeThatCannotHappenChangesNothing) {
  // A build list without a loading scene, as a broken install would have.
  auto library =
      std::make_shared<engine::SceneLibrary>(std::string(FLETCH_TEST_CONTENT_DIR) + "/scenes");
  world().setSceneLoader([library](engine::World& w, const std::string& what) {
    if (what == "loading") {
      engine::log::error("cannot open scene \"loading\": it is not in the build list");
      return false;
    }
    return library->open(w, what);
  });
  engine::prefs().setInt("lvlsUnlocked", 3);
  GameManager::lvlNumber = 3;
  GameManager::isCameFromStarting = true;
  ASSERT_TRUE(game.open("level1"));
  game.step();
  auto* page = game.component<LevelComplete>("/Canvas/CompletePage");
  ASSERT_NE(page, nullptr);
  loading::sceneName = "Menu";
  for (int i = 0; i < 3; ++i) {
    page->OnNextClick();
    game.step();
  }
  EXPECT_EQ(scene(), "level1");
  EXPECT_EQ(GameManager::lvlNumber, 3);
  EXPECT_EQ(loading::sceneName, "Menu");
  EXPECT_EQ(game.log().count("the level number stays 3"), 3) << game.log().dump();
  // So Replay opens the level that was won, not one past the unlock gate.
  page->OnReplayClick();
  game.step(2);
  EXPECT_TRUE(active("/Levels/L3"));
}

// Two pages that send the player through loading in the same frame: the second target stands.
TEST_F(Flow, TheSecondLoadingWriterInAFrameKeepsItsTarget) {
  ASSERT_TRUE(game.open("Menu")) << game.log().dump();
  game.step();
  loading::open(world(), "level1", "first page");
  loading::open(world(), "LevelSelection", "second page");
  game.step();
  EXPECT_EQ(scene(), "loading");
  EXPECT_EQ(loading::sceneName, "LevelSelection");
}

}  // namespace
}  // namespace flow_test
