// The bow shop and the character page over the real map: prices and buttons, buying at the
// edge of the balance, browsing stops, playing into each world, and the city world's unlock.
#include <gtest/gtest.h>

#include "gameplay/UIManager.h"
#include "progression/storeManager.h"
#include "shell/loading.h"
#include "tests/map/MapFixture.h"

namespace map_test {
namespace {

constexpr const char* kShop = "/Canvas/Shop/Board";

// Adds the bow shop to the map fixture. Tests reach the page by its board paths or through the
// Upgrade singleton, and both work only after openShop has loaded the scene.
class Shop : public Map {
 public:
  // The balance is stored before the scene loads, so the shop comes up already showing it; calling
  // this without an argument resets the coins to 0. The world is whatever selectedWorld holds, so
  // a test sets that first. Level 1 is used because it is open in either world even with nothing
  // stored, while a locked level would only log and leave the shop closed.
  void openShop(int coins = 0) {
    store(PrefKeys::kCoins, coins);
    openMap(GameManager::selectedWorld);
    map().LoadLevel(1);
    game.step(120);  // the first frame shows the bow; the buttons have popped in
  }
  Upgrade& shop() { return *Upgrade::mee; }
  std::string at(const std::string& child) { return std::string(kShop) + "/" + child; }
};

TEST_F(Shop, AFreshInstallShowsTheFirstBowOwnedAndThePricesOfTheOthers) {
  openShop();
  EXPECT_EQ(text(at("Stats/Length/Text")), "Length      -  1M");
  EXPECT_FALSE(active(at("Buy")));
  EXPECT_TRUE(active(at("Status")));
  EXPECT_FALSE(active(at("Cost/Text")));
  struct Row {
    const char* cost;
    const char* weight;
  };
  // Indexed by bow - 2, as bow 1 is owned from the start and has no price: bow 2 reads rows[0],
  // bow 5 reads rows[3].
  const Row rows[] = {{"Cost: 1500", "Draw Weight -  30 40 50 LBS"},
                      {"Cost: 3500", "Draw Weight -  50 60 70 LBS"},
                      {"Cost: 7500", "Draw Weight -  60 70 80 LBS"},
                      {"Cost: 10000", "Draw Weight -  70 80 90 LBS"}};
  for (int bow = 2; bow <= 5; ++bow) {
    tap(at("Next"));
    SCOPED_TRACE(bow);
    EXPECT_EQ(Upgrade::currentbow, bow);
    EXPECT_EQ(text(at("Cost/Text")), rows[bow - 2].cost);
    EXPECT_EQ(text(at("Stats/Weight/Text")), rows[bow - 2].weight);
    EXPECT_TRUE(active(at("Buy")));
    EXPECT_FALSE(active(at("Status")));
    EXPECT_TRUE(active(at("BowStand/Turntable/Bow" + std::to_string(bow))));
    // The bow just left must be hidden too, or two models would stand on the turntable at once.
    EXPECT_FALSE(active(at("BowStand/Turntable/Bow" + std::to_string(bow - 1))));
  }
  EXPECT_EQ(text(at("Stats/Range/Text")), "Shoot Range -  200-500 m");
}

TEST_F(Shop, BrowsingStopsAtTheLastAndTheFirstBow) {
  openShop();
  // Four clicks lead from bow 1 to bow 5, so the last two must be absorbed without wrapping round
  // or running past the end. The way back does the same at bow 1.
  for (int i = 0; i < 6; ++i) shop().OnNextBowClick();
  EXPECT_EQ(Upgrade::currentbow, 5);
  for (int i = 0; i < 6; ++i) shop().OnPrevBowClick();
  EXPECT_EQ(Upgrade::currentbow, 1);
}

TEST_F(Shop, ABowIsBoughtWithExactlyItsPriceAndNotWithOneCoinLess) {
  struct Case {
    int coins;
    bool bought;
    int left;
  };
  // The refusal first: it must leave nothing behind for the purchase that follows.
  for (const Case c : {Case{1499, false, 1499}, Case{1500, true, 0}}) {
    SCOPED_TRACE(c.coins);
    // currentbow is static and outlives the scene. Without this reset the second pass would start
    // on bow 2, and Next would lead to bow 3 at 3500 coins.
    Upgrade::currentbow = 1;
    openShop(c.coins);
    tap(at("Next"));
    tap(at("Buy"));
    EXPECT_EQ(engine::prefs().hasKey("ZentraBuy2"), c.bought);
    EXPECT_EQ(storeManager::getCoins(), c.left);
    EXPECT_EQ(text(at("Coins/Text")), std::to_string(c.bought ? c.left : c.coins));
    EXPECT_EQ(active(at("Status")), c.bought);
    EXPECT_EQ(active(at("Buy")), !c.bought);
  }
}

TEST_F(Shop, BuyingTheThirdBowStoresItAndShowsItOwned) {
  openShop(4000);
  // Two steps from bow 1 reach bow 3, whose 3500 coins leave 500 of the 4000.
  tap(at("Next"));
  tap(at("Next"));
  tap(at("Buy"));
  EXPECT_EQ(engine::prefs().getInt("ZentraBuy3", 0), 1);
  EXPECT_FALSE(active(at("Cost/Text")));
  EXPECT_TRUE(active(at("Status")));
  EXPECT_EQ(storeManager::getCoins(), 500);
  EXPECT_EQ(GameManager::selectedBow, 1);  // bought, not yet selected
}

TEST_F(Shop, AShareUnlockNeverLeavesTheBalanceBelowZero) {
  openShop(1000);
  // Bow 2 costs 1500, so taking the full price from 1000 would leave -500; the unlock still goes
  // through and the balance ends at 0.
  shop().OnNextBowClick();
  shop().unlockBowWithShare();
  EXPECT_TRUE(engine::prefs().hasKey("ZentraBuy2"));
  EXPECT_EQ(storeManager::getCoins(), 0);
}

TEST_F(Shop, TheSelectedBowGoesWithThePlayerIntoTheCityWorld) {
  // Stored before the shop opens, so bow 2 counts as owned and offers Status, which selects it, in
  // place of Buy.
  engine::prefs().setInt("ZentraBuy2", 1);
  GameManager::selectedWorld = 2;
  openShop();
  tap(at("Next"));
  tap(at("Status"));
  EXPECT_EQ(text(at("Status/Label")), "Selected");
  EXPECT_EQ(GameManager::selectedBow, 2);
  tap(at("Play"));
  EXPECT_FALSE(UIManager::isPopupOpend);
  // The target scene is named at the tap itself; the run then passes through the loading scene
  // before level2 opens.
  EXPECT_EQ(loading::sceneName, "level2");
  EXPECT_TRUE(reach("loading", 5));
  EXPECT_TRUE(reach("level2", 400));
}

TEST_F(Shop, PlayInTheForestLoadsTheForestLevelsAndHomeGoesToTheMenu) {
  openShop();
  tap(at("Play"));
  EXPECT_EQ(loading::sceneName, "level1");
  openShop();
  tap(at("Home"));
  EXPECT_TRUE(reach("Menu", 5));
}

TEST_F(Shop, ClosingHidesThePageAfterASecondAndComingBackShowsTheLastBow) {
  openShop();
  tap(at("Next"));
  tap(at("Close"));
  // The page is still up right after the tap, because the closing takes about 60 frames before it
  // is hidden.
  EXPECT_TRUE(active("/Canvas/Shop"));
  game.step(60);
  EXPECT_FALSE(active("/Canvas/Shop"));
  EXPECT_FALSE(UIManager::isPopupOpend);
  openShop();  // the scene anew, within the same run
  EXPECT_EQ(Upgrade::currentbow, 2);
  EXPECT_EQ(text(at("Cost/Text")), "Cost: 1500");
}

constexpr const char* kChars = "/Canvas/Characters/Board";

// Coins spent elsewhere since the shop was last open (the girl's world) show when it opens
// again: the balance is read at every opening, not only on the page's first frame.
TEST_F(Shop, TheShopReadsTheBalanceEachTimeItOpens) {
  openShop(6500);
  EXPECT_EQ(text(at("Coins/Text")), "6500");
  shop().CloseAnim();
  game.step(61);
  // Spent straight from the store while the page is hidden, so nothing tells the shop: 6500 - 5000
  // = 1500 can only show if opening it reads the balance again.
  storeManager::removeCoins(5000);
  map().LoadLevel(1);
  game.step();
  EXPECT_EQ(text(at("Coins/Text")), "1500");
}

// A refused buy says what is missing and changes nothing stored; a buy counts the balance down
// to what is left.
TEST_F(Shop, ARefusedBuySaysWhatIsMissingAndABuyCountsTheCoinsDown) {
  const struct {
    int balance;
    const char* says;
  } refused[] = {{1000, "500 more coins needed"},
                 {1499, "1 more coin needed"},
                 {-200, "1700 more coins needed"}};
  openShop();
  shop().OnNextBowClick();  // bow 2, 1500 coins
  for (const auto& c : refused) {
    SCOPED_TRACE(c.balance);
    // Changed behind the open page, so the refusal has to work from the stored balance and bring
    // the label up to date with it.
    store(PrefKeys::kCoins, c.balance);
    tap(at("Buy"));
    EXPECT_TRUE(active(at("Message")));
    EXPECT_EQ(text(at("Message")), c.says);
    EXPECT_EQ(text(at("Coins/Text")), std::to_string(c.balance));
    EXPECT_FALSE(engine::prefs().hasKey("ZentraBuy2"));
    EXPECT_EQ(storeManager::getCoins(), c.balance);
  }
  shop().OnNextBowClick();
  EXPECT_FALSE(active(at("Message"))) << "another bow, no stale message";
  // Back to bow 2, which the purchase below expects to be on show.
  shop().OnPrevBowClick();

  store(PrefKeys::kCoins, 2000);
  tap(at("Buy"));
  EXPECT_TRUE(engine::prefs().hasKey("ZentraBuy2"));
  EXPECT_FALSE(active(at("Message")));
  auto* coins = game.find(at("Coins/Text"))->getComponent<engine::ui::Text>();
  // The text holds the final balance at once, 2000 - 1500 = 500, while shownText carries the
  // running number only as long as the count lasts.
  EXPECT_EQ(coins->text, "500");
  game.step(10);
  // Must stop the test here if it fails, since the next line reads the value inside.
  ASSERT_TRUE(coins->shownText);
  const int midway = std::stoi(*coins->shownText);
  EXPECT_LT(midway, 2000);
  EXPECT_GT(midway, 500);
  game.step(60);
  EXPECT_FALSE(coins->shownText) << "the count ends on the balance itself";
}

TEST_F(Map, TheGirlsWorldIsBoughtWithExactlyFiveThousandCoins) {
  // The refusal has to come first: the unlock is stored and its log line stays, so after a
  // purchase the Buy button and the missing log line could no longer be checked.
  for (const int coins : {4999, 5000}) {
    SCOPED_TRACE(coins);
    const bool enough = coins >= 5000;
    store(PrefKeys::kCoins, coins);
    // Opening the map with the character page uses this flag up, so it is set again before each
    // opening; otherwise the second pass would find no page to tap.
    SelectLevel::isCharSelectOpen = true;
    openMap(1, true);
    EXPECT_EQ(text(std::string(kChars) + "/Coins/Text"), std::to_string(coins));
    EXPECT_TRUE(active(std::string(kChars) + "/Girl/Buy"));
    EXPECT_FALSE(active(std::string(kChars) + "/Girl/Select"));
    tap(std::string(kChars) + "/Girl/Buy/Unlock");
    EXPECT_EQ(engine::prefs().getInt(PrefKeys::kWorld2Unlock, 0), enough ? 1 : 0);
    EXPECT_EQ(storeManager::getCoins(), enough ? 0 : coins);
    EXPECT_EQ(game.log().contains("Deducting 5000 coins and unlocking new world"), enough);
    EXPECT_EQ(active(std::string(kChars) + "/Girl/Select"), enough);
    EXPECT_EQ(GameManager::selectedWorld, 1);  // unlocking is not choosing
  }
  SelectLevel::isCharSelectOpen = true;
  openMap(1, true);  // reopened after the unlock
  EXPECT_TRUE(active(std::string(kChars) + "/Girl/Select"));
  EXPECT_FALSE(active(std::string(kChars) + "/Girl/Buy"));
}

}  // namespace
}  // namespace map_test
