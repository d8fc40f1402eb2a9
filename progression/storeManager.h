// The coin wallet: the only way coins are read, earned or spent. Each operation
// starts from the stored "coins", never from the cached field; the wallet checks nothing, but its
// sums stop at the 32-bit limits rather than wrap.
#pragma once

#include <string_view>

class storeManager {
 public:
  storeManager() = delete;

  // The last balance read or written; 0 before the first operation.
  static inline int coins = 0;

  // coins = stored "coins" (0 when absent); returns it. Writes nothing.
  static int getCoins();
  // coins = stored "coins" + coinsCount; stores it.
  static void AddCoins(int coinsCount);
  // coins = stored "coins" - coinsCount; stores it (a negative balance is stored as it is).
  static void removeCoins(int coinsCount);
  // A purchase: removeCoins(cost) and `key` = 1 in one batch of the store, so a kill between
  // the two can neither take the coins without the goods nor give the goods for free.
  static void purchase(int cost, std::string_view key);
};
