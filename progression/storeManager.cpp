// The coin wallet over the current preferences store.
#include "progression/storeManager.h"

#include <cstdint>

#include "engine/prefs/Prefs.h"
#include "shell/PrefKeys.h"

namespace {

// The wallet checks nothing (the spender decides), so a sum can leave the int range; signed
// overflow would be undefined, so the balance wraps in 32 bits, a defined result the tests pin.
int wrapAdd(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
int wrapSub(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

int storeManager::getCoins() {
  coins = engine::prefs().getInt(PrefKeys::kCoins, 0);
  return coins;
}

void storeManager::AddCoins(int coinsCount) {
  coins = engine::prefs().getInt(PrefKeys::kCoins, 0);
  coins = wrapAdd(coins, coinsCount);
  engine::prefs().setInt(PrefKeys::kCoins, coins);
}

void storeManager::removeCoins(int coinsCount) {
  coins = engine::prefs().getInt(PrefKeys::kCoins, 0);
  coins = wrapSub(coins, coinsCount);
  engine::prefs().setInt(PrefKeys::kCoins, coins);
}
