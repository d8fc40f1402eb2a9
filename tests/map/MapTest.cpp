// The level map: which icons each world shows open, the drag's camera goal, taps on the press
// by the icon's name, and the re-marking when the character page changes the world.
#include <gtest/gtest.h>

#include "engine/input/Pointer.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/MeshRenderer.h"
#include "gameplay/UIManager.h"
#include "progression/DigitMesh.h"
#include "tests/map/MapFixture.h"

namespace map_test {
namespace {

// Both worlds run on one fixture with nothing stored, so the result rests on the defaults. Each
// openMap call opens the scene again for its world.
TEST_F(Map, AFreshInstallShowsOnlyTheFirstLevelInEitherWorld) {
  for (int w : {1, 2}) {
    SCOPED_TRACE(w);
    openMap(w);
    EXPECT_TRUE(iconOpen(1));
    // iconOpen(1) alone would miss extra open icons. The count over all fifty positions rules them
    // out.
    EXPECT_EQ(openIcons(), 1);
    EXPECT_EQ(map().Icon[0]->child(0)->getComponent<DigitMesh>()->text, "1");
  }
}

TEST_F(Map, StoredCountersOpenTheirWorldsIconsUpToTheWorldsOwnLevelCount) {
  store(PrefKeys::kLvlsUnlocked, 14);  // the forest's thirteen levels are all won
  // Each world reads its own counter: world 1 must show 13 from the stored 14, while world 2 shows
  // 3.
  store(PrefKeys::kCitylvlsUnlocked, 3);
  openMap(1);
  EXPECT_EQ(openIcons(), 13);
  EXPECT_TRUE(iconOpen(13));
  EXPECT_FALSE(iconOpen(14));  // there is no forest level 14 to open
  openMap(2);
  EXPECT_EQ(openIcons(), 3);
  // A counter past the city's own level count is cut down to that count when the icons are opened,
  // so 40 gives kCityLevels.
  store(PrefKeys::kCitylvlsUnlocked, 40);
  openMap(2);
  EXPECT_EQ(openIcons(), SelectLevel::kCityLevels);
}

TEST_F(Map, LockedTilesTakeTheirLookByPosition) {
  openMap(1);
  // Takes the one-based level number and returns the colour of the tile behind its icon, which is
  // child 0 of the holder.
  const auto tileColour = [&](int n) {
    engine::SceneObject* icon = map().Icon[static_cast<std::size_t>(n - 1)].get();
    engine::SceneObject* holder = icon->parent();
    // At a deep position the icon sits two levels further down, so the climb goes on to the holder
    // that has the tile. isDeepPosition counts from zero, hence n - 1.
    if (SelectLevel::isDeepPosition(n - 1)) holder = holder->parent()->parent();
    return holder->child(0)->getComponent<engine::MeshRenderer>()->color;
  };
  EXPECT_EQ(tileColour(2), map().lvlLockedMat[0].color);
  EXPECT_EQ(tileColour(6), map().lvlLockedMat[1].color);  // a raised position
  EXPECT_EQ(tileColour(50), map().lvlLockedMat[1].color);
  EXPECT_NE(tileColour(1), map().lvlLockedMat[0].color);
}

TEST_F(Map, TheCameraGoalStaysOnTheMapHoweverFarThePlayerDrags) {
  openMap(1);
  engine::SceneObject* cam = map().cam.get();
  for (glm::vec2 dir : {glm::vec2{-1, 0}, glm::vec2{1, 0}}) {
    game.press({640, 200});
    game.step();
    for (int i = 0; i < 60; ++i) {
      // The pointer flips between x 640 and 640 plus or minus 600, a jump worth sixty units at ten
      // pixels a unit. The goal is checked after each frame, so even a brief overshoot fails.
      game.moveTo(glm::vec2{640, 200} + dir * (float(i % 2) * 600.0f));
      game.step();
      EXPECT_GE(map().mul.z, SelectLevel::kMinZ);
      EXPECT_LE(map().mul.z, SelectLevel::kMaxZ);
    }
    game.release();
    // The camera closes a tenth of the gap each frame, so after 200 frames practically nothing of
    // it is left and the camera must stand at the goal.
    game.step(200);
    EXPECT_NEAR(cam->transform().position().z, map().mul.z, 0.01f);
  }
}

TEST_F(Map, TenPixelsOfDragMoveTheGoalOneUnitAndTheCameraGlidesATenthAFrame) {
  openMap(1);
  engine::SceneObject* cam = map().cam.get();
  // Read after openMap has stepped through the slide-in, so the camera is at rest and later
  // movement comes from the drag.
  const float z0 = cam->transform().position().z;
  game.press({900, 200});
  game.step();
  game.moveTo({800, 200});  // 100 px to the left: ten units deeper into the map
  game.step();
  EXPECT_NEAR(map().mul.z, z0 - 10.0f, 0.02f);
  // The first frame covers a tenth of the ten-unit gap, so the camera is one unit on while the
  // goal is already ten.
  EXPECT_NEAR(cam->transform().position().z, z0 - 1.0f, 0.02f);
}

TEST_F(Map, ATapOpensTheShopForAnOpenLevelByTheIconsName) {
  store(PrefKeys::kLvlsUnlocked, 8);
  openMap(1);
  tapAt(screenOf(7));
  EXPECT_EQ(GameManager::lvlNumber, 7);
  EXPECT_TRUE(active("/Canvas/Shop"));
  EXPECT_TRUE(UIManager::isPopupOpend);
}

TEST_F(Map, AnIconIsKnownByItsNameWhereverItStandsInTheList) {
  store(PrefKeys::kLvlsUnlocked, 8);
  openMap(1);
  // Levels 3 and 7 trade places in the list but not in the scene. screenOf(3) therefore reads
  // Icon[2], which is now the level 7 icon, and both levels are open with 8 stored.
  std::swap(map().Icon[2], map().Icon[6]);  // a list laid out in another order
  tapAt(screenOf(3));                       // the object named "Icon7"
  EXPECT_EQ(GameManager::lvlNumber, 7);
}

TEST_F(Map, OnlyIconNamesForLevelsOneToFiftyCount) {
  // Zero means that the name stands for no level. A leading zero, other case, trailing text, a
  // sign and numbers outside 1 to 50 all give zero.
  const std::pair<const char*, int> cases[] = {
      {"Icon1", 1}, {"Icon7", 7}, {"Icon50", 50}, {"Icon0", 0},  {"Icon51", 0}, {"Icon07", 0},
      {"icon7", 0}, {"Icon", 0},  {"Icon7a", 0},  {"Icon-3", 0}, {"Disc", 0}};
  for (const auto& [name, level] : cases) EXPECT_EQ(SelectLevel::levelOfName(name), level) << name;
}

TEST_F(Map, ALockedLevelOnlyLogs) {
  openMap(1);
  // Called directly, so the lock check inside LoadLevel itself is tested and not the tap handling
  // before it.
  map().LoadLevel(2);
  EXPECT_TRUE(game.log().contains("this level is locked"));
  EXPECT_EQ(GameManager::lvlNumber, 0);
  EXPECT_FALSE(active("/Canvas/Shop"));
}

TEST_F(Map, APressWhileAPopUpIsOpenNeitherTapsNorDrags) {
  openMap(1, /*keepCharacterPage=*/true);
  ASSERT_TRUE(active("/Canvas/Characters"));
  const float goal = map().mul.z;
  // Level 1 is open and would answer a tap, so the open page is what has to hold the press back.
  game.press(screenOf(1));
  game.step();
  game.moveTo({100, 200});
  game.step();
  EXPECT_FALSE(map()._ondown);
  EXPECT_EQ(map().mul.z, goal);
  EXPECT_FALSE(active("/Canvas/Shop"));
}

TEST_F(Map, TheMenuOpensTheCharacterPageOverTheMapAndACompletedLevelDoesNot) {
  openMap(1, true);
  EXPECT_TRUE(active("/Canvas/Characters"));
  EXPECT_FALSE(SelectLevel::isCharSelectOpen);
  // Opening the map the first time cleared isCharSelectOpen. The flag is static and outlives the
  // scene, so the second opening finds it false and shows no page.
  openMap(1, true);  // the way back from a level
  EXPECT_FALSE(active("/Canvas/Characters"));
}

TEST_F(Map, SwitchingWorldsBothWaysRemarksTheMap) {
  store(PrefKeys::kLvlsUnlocked, 5);
  store(PrefKeys::kCitylvlsUnlocked, 2);
  store(PrefKeys::kWorld2Unlock, 1);
  openMap(1, true);
  game.step(60);  // the page's buttons have popped in
  // Level 4 is open in world 1 with 5 stored. Its colour is kept here to compare with after the
  // round trip, since world 2 opens just two levels and gives the tile the locked look.
  const glm::vec4 openTile =
      map().Icon[3]->parent()->child(0)->getComponent<engine::MeshRenderer>()->color;
  tap("/Canvas/Characters/Board/Girl/Select");
  EXPECT_EQ(GameManager::selectedWorld, 2);
  EXPECT_EQ(openIcons(), 2);
  EXPECT_EQ(map().Icon[3]->parent()->child(0)->getComponent<engine::MeshRenderer>()->color,
            map().lvlLockedMat[0].color);
  game.step(70);  // the page has gone
  EXPECT_FALSE(active("/Canvas/Characters"));
  EXPECT_FALSE(UIManager::isPopupOpend);
  tap("/Canvas/Character");
  game.step(100);
  tap("/Canvas/Characters/Board/Boy/Select");
  EXPECT_EQ(GameManager::selectedWorld, 1);
  EXPECT_EQ(openIcons(), 5);
  // The switch to world 2 had locked this icon, so its digit must be both right and visible again.
  EXPECT_EQ(map().Icon[3]->child(0)->getComponent<DigitMesh>()->text, "4");
  EXPECT_TRUE(map().Icon[3]->child(0)->activeInHierarchy());
  EXPECT_EQ(map().Icon[3]->parent()->child(0)->getComponent<engine::MeshRenderer>()->color,
            openTile);
}

TEST_F(Map, BackGoesToTheMenuAndAsksForTheCharacterPageNextTime) {
  openMap(1);
  // Makes sure the flag is down first, so that the true value below can come from the Back button
  // alone.
  ASSERT_FALSE(SelectLevel::isCharSelectOpen);
  tap("/Canvas/Back");
  EXPECT_TRUE(SelectLevel::isCharSelectOpen);
  EXPECT_TRUE(reach("Menu", 5));
}

// The map's own buttons take their presses: pressing the archer button and dragging from it
// neither slides the map nor reaches an icon behind it.
TEST_F(Map, APressOnAButtonOfTheMapIsNoDragAndNoTap) {
  openMap(1);
  const float goal = map().mul.z;
  const auto r = world().system<engine::ui::UiSystem>().screenRect(obj("/Canvas/Character"));
  const glm::vec2 on{r.x + r.width / 2, r.y + r.height / 2};
  game.drag(on, on - glm::vec2{300, 0}, 10);
  EXPECT_TRUE(world().system<engine::Pointer>().taken());
  EXPECT_FALSE(map()._ondown);
  EXPECT_FLOAT_EQ(map().mul.z, goal);
  game.release();
  game.step(5);
  EXPECT_FALSE(active("/Canvas/Shop"));
  EXPECT_FALSE(world().system<engine::Pointer>().taken());
}

// Back closes what is on top of the map first: the archer page, then the shop; only back on the
// bare map leaves for the menu.
TEST_F(Map, BackClosesTheArcherPageAndTheShopBeforeLeavingTheMap) {
  openMap(1, true);
  ASSERT_TRUE(active("/Canvas/Characters"));
  back();
  game.step(61);
  EXPECT_FALSE(active("/Canvas/Characters"));
  EXPECT_FALSE(UIManager::isPopupOpend);
  EXPECT_EQ(scene(), "LevelSelection");

  map().LoadLevel(1);
  game.step(60);
  ASSERT_TRUE(active("/Canvas/Shop"));
  back();
  game.step(61);
  EXPECT_FALSE(active("/Canvas/Shop"));
  EXPECT_EQ(scene(), "LevelSelection");
  EXPECT_EQ(GameManager::selectedWorld, 1);

  back();
  EXPECT_TRUE(reach("Menu", 5));
}

// A locked tile carries a padlock; an open one shows the best medal won on it, in its colour,
// and the medals follow the world the map shows.
TEST_F(Map, TilesShowALockWhenLockedAndTheBestMedalWhenWon) {
  store(PrefKeys::kLvlsUnlocked, 6);
  store(PrefKeys::kCitylvlsUnlocked, 2);
  store(PrefKeys::kWorld2Unlock, 1);
  store("ForestMedal1", 3);
  store("ForestMedal2", 1);
  store("ForestMedal6", 2);  // a raised position
  store("CityMedal2", 2);
  store("ForestMedal3", 9);  // no medal: shown as none
  openMap(1);
  auto lock = [&](int n) {
    engine::SceneObject* icon = map().Icon[static_cast<std::size_t>(n - 1)].get();
    engine::SceneObject* holder =
        SelectLevel::isDeepPosition(n - 1) ? icon->parent()->parent()->parent() : icon->parent();
    return holder->find("Lock")->activeSelf();
  };
  auto medal = [&](int n) -> engine::SceneObject* {
    engine::SceneObject* m = map().Icon[static_cast<std::size_t>(n - 1)]->find("Badge/Medal");
    return m && m->activeInHierarchy() ? m : nullptr;
  };
  auto colour = [&](int n) { return medal(n)->getComponent<engine::MeshRenderer>()->color; };
  const struct {
    int level;
    bool locked;
    int medal;  // 0 none, else 1 bronze .. 3 gold
  } forest[] = {{1, false, 3}, {2, false, 1}, {3, false, 0}, {5, false, 0},
                {6, false, 2}, {7, true, 0},  {14, true, 0}};
  for (const auto& c : forest) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(lock(c.level), c.locked);
    EXPECT_EQ(medal(c.level) != nullptr, c.medal != 0);
    if (c.medal) {
      EXPECT_EQ(colour(c.level), map().medalMat[c.medal - 1].color);
    }
  }
  EXPECT_TRUE(game.log().contains("which is no medal"));

  GameManager::selectedWorld = 2;
  map().OpenlvlSelection();
  EXPECT_EQ(medal(1), nullptr);
  ASSERT_NE(medal(2), nullptr);
  EXPECT_EQ(colour(2), map().medalMat[1].color);
  EXPECT_TRUE(lock(3));
  EXPECT_FALSE(lock(2));
}

}  // namespace
}  // namespace map_test
