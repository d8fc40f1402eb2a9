// The coin wallet, with worked numbers: every operation starts from
// the stored balance, and the wallet checks nothing.
#include <gtest/gtest.h>

#include <climits>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "progression/storeManager.h"
#include "shell/PrefKeys.h"
#include "tests/harness/GameHarness.h"
#include "tests/support/TempDir.h"

using engine::prefs;

namespace {

// Checks the coin balance that storeManager keeps in the preference store under "coins". Tests
// start on a new in-memory store, change the balance through AddCoins, removeCoins or purchase,
// and compare the stored value with the static storeManager::coins. The store holds the true
// balance and the static is a copy that can fall behind. Tests about a restart swap in a store on
// a temporary directory and then open that directory a second time.
class Wallet : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setConsole(engine::log::Console::Off);
    engine::setPrefs(std::make_unique<engine::MemoryPrefs>());  // a fresh install
    testing_support::resetGameStatics();
  }
  void TearDown() override {
    engine::setPrefs(nullptr);
    engine::log::setConsole(engine::log::Console::Stderr);
  }
};

TEST_F(Wallet, FreshInstallHasNoCoinsAndWritesNothing) {
  EXPECT_EQ(storeManager::getCoins(), 0);
  EXPECT_EQ(storeManager::coins, 0);
  EXPECT_FALSE(prefs().hasKey("coins"));
}

TEST_F(Wallet, AddThenRemoveGoesNegative) {
  storeManager::AddCoins(450);
  EXPECT_EQ(prefs().getInt("coins", 0), 450);
  EXPECT_EQ(storeManager::coins, 450);
  storeManager::removeCoins(1500);  // no check: the spender decides
  EXPECT_EQ(prefs().getInt("coins", 0), -1050);
  EXPECT_EQ(storeManager::coins, -1050);
  EXPECT_EQ(storeManager::getCoins(), -1050);
}

TEST_F(Wallet, RemoveOnAFreshInstallStoresTheNegative) {
  storeManager::removeCoins(5000);
  EXPECT_TRUE(prefs().hasKey("coins"));
  EXPECT_EQ(prefs().getInt("coins", 0), -5000);
}

TEST_F(Wallet, BalanceChangedBehindTheCacheIsSeen) {
  storeManager::AddCoins(100);
  prefs().setInt("coins", 7000);  // e.g. written in another scene
  // Writing to the store directly leaves the static at 100; getCoins reads past it and returns the
  // 7000.
  EXPECT_EQ(storeManager::coins, 100);
  EXPECT_EQ(storeManager::getCoins(), 7000);
  prefs().setInt("coins", 20);
  storeManager::coins = 99999;  // a stale cache is never the starting point
  // 20 stored plus 10 gives 30; starting from the static would have given 100009.
  storeManager::AddCoins(10);
  EXPECT_EQ(prefs().getInt("coins", 0), 30);
  prefs().setInt("coins", 5000);
  storeManager::removeCoins(5000);  // equal to the balance: leaves exactly 0
  EXPECT_EQ(prefs().getInt("coins", 0), 0);
  EXPECT_TRUE(prefs().hasKey("coins"));
}

TEST_F(Wallet, GetCoinsOnlyReads) {
  prefs().setInt("coins", 12);
  EXPECT_EQ(storeManager::getCoins(), 12);
  EXPECT_EQ(storeManager::getCoins(), 12);
  EXPECT_EQ(prefs().getInt("coins", 0), 12);
}

TEST_F(Wallet, NegativeAmountsAreNotRefused) {
  storeManager::AddCoins(-30);
  EXPECT_EQ(storeManager::getCoins(), -30);
  // Removing -50 adds 50: -30 + 50 = 20.
  storeManager::removeCoins(-50);
  EXPECT_EQ(storeManager::getCoins(), 20);
}

TEST_F(Wallet, ArithmeticStopsAtThe32BitLimits) {
  prefs().setInt("coins", INT_MAX - 5);
  // INT_MAX - 5 + 100 does not fit an int, so the sum is held at INT_MAX. The limit leaves no
  // mark: removing 1 afterwards gives INT_MAX - 1.
  storeManager::AddCoins(100);
  EXPECT_EQ(storeManager::getCoins(), INT_MAX);
  storeManager::removeCoins(1);
  EXPECT_EQ(storeManager::getCoins(), INT_MAX - 1);
  // The same at the lower end: INT_MIN + 5 - 100 stops at INT_MIN, and adding INT_MIN to that
  // stays there instead of wrapping round to 0.
  prefs().setInt("coins", INT_MIN + 5);
  storeManager::removeCoins(100);
  EXPECT_EQ(storeManager::getCoins(), INT_MIN);
  storeManager::AddCoins(INT_MIN);
  EXPECT_EQ(storeManager::getCoins(), INT_MIN);
}

TEST_F(Wallet, APurchaseTakesTheCoinsAndStoresTheGoodsInOneBatch) {
  testing_support::TempDir dir;
  // Replaces the in-memory store from SetUp, because the second open below has to find the values
  // on disk.
  engine::setPrefs(std::make_unique<engine::SqlitePrefs>(dir.path()));
  prefs().setInt("coins", 2000);
  // 2000 - 1500 leaves 500 coins, and the goods key is stored as 1.
  storeManager::purchase(1500, "ZentraBuy3");
  EXPECT_EQ(storeManager::coins, 500);
  engine::setPrefs(std::make_unique<engine::SqlitePrefs>(dir.path()));  // a restart
  EXPECT_EQ(prefs().getInt("coins", 0), 500);
  EXPECT_EQ(prefs().getInt("ZentraBuy3", 0), 1);
}

TEST_F(Wallet, CoinsStoredAsTextReadAsAbsent) {
  prefs().setString("coins", "450");
  engine::log::Capture capture;
  // Text under an int key is not parsed: "450" reads as the default 0, and the warning names the
  // key.
  EXPECT_EQ(storeManager::getCoins(), 0);
  EXPECT_TRUE(capture.contains(engine::log::Level::Warning, "'coins'")) << capture.dump();
  storeManager::AddCoins(5);  // the set replaces the key's type
  EXPECT_EQ(prefs().getInt("coins", 0), 5);
}

TEST_F(Wallet, BalanceSurvivesARestart) {
  testing_support::TempDir dir;
  engine::setPrefs(engine::openDefaultPrefs(dir.path()));
  storeManager::AddCoins(450);
  storeManager::removeCoins(100);
  engine::setPrefs(engine::openDefaultPrefs(dir.path()));  // the next launch
  // Clears the static, which a real restart would lose, so the 350 (450 - 100) has to come from
  // the store.
  storeManager::coins = 0;
  EXPECT_EQ(storeManager::getCoins(), 350);
}

}  // namespace
