// The coin wallet over the current preferences store.
#include "progression/storeManager.h"

#include <string>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "progression/Saturating.h"
#include "shell/PrefKeys.h"

// The wallet checks nothing (the spender decides), so a sum can leave the int range; it stops
// at the 32-bit limits instead, so a full wallet never turns into a debt.
int storeManager::getCoins() {
  coins = engine::prefs().getInt(PrefKeys::kCoins, 0);
  return coins;
}

void storeManager::AddCoins(int coinsCount) {
  coins = engine::prefs().getInt(PrefKeys::kCoins, 0);
  coins = saturating::add(coins, coinsCount);
  engine::prefs().setInt(PrefKeys::kCoins, coins);
}

void storeManager::removeCoins(int coinsCount) {
  coins = engine::prefs().getInt(PrefKeys::kCoins, 0);
  coins = saturating::sub(coins, coinsCount);
  engine::prefs().setInt(PrefKeys::kCoins, coins);
}

void storeManager::purchase(int cost, std::string_view key) {
  // Said before the write, so a run that stopped mid-purchase shows what it was buying.
  engine::log::info("store: paying " + std::to_string(cost) + " coins for " + std::string(key));
  engine::prefs().batch([&] {
    removeCoins(cost);
    engine::prefs().setInt(key, 1);
  });
}
