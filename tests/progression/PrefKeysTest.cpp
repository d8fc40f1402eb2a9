// The key table: exact key texts, composed keys, and a fresh install's reads.
#include <gtest/gtest.h>

#include <set>

#include "engine/log/Log.h"
#include "engine/prefs/CachedPrefs.h"
#include "shell/PrefKeys.h"

namespace {

// Pins the preference key texts in PrefKeys as literals, so that a renamed key fails here instead
// of losing touch with values already stored under the old text. One test builds the numbered
// keys, one compares the table's keys with a fixed list, and one reads each table row from an
// empty in-memory store. The tests share no state.
TEST(WalletPrefKeys, ComposedKeysAreThePrefixAndTheDigits) {
  EXPECT_EQ(PrefKeys::bestScore(1), "ZentravaBestScore1");
  EXPECT_EQ(PrefKeys::bestScore(12), "ZentravaBestScore12");
  EXPECT_EQ(PrefKeys::bowBuy(2), "ZentraBuy2");
  EXPECT_EQ(PrefKeys::bowBuy(5), "ZentraBuy5");
}

TEST(WalletPrefKeys, KeysAreExactlyTheTable) {
  // Compared as a set, so the order of rows in kTable does not matter, while a missing or an extra
  // key fails.
  std::set<std::string_view> keys;
  for (const auto& row : PrefKeys::kTable) keys.insert(row.key);
  std::set<std::string_view> expected{"coins",
                                      "lvlsUnlocked",
                                      "CitylvlsUnlocked",
                                      "totalScore",
                                      "ArrowsCount",
                                      "world2Unlock",
                                      "mkey",
                                      "skey",
                                      "Hintkey",
                                      "NotifKey",
                                      "adsbuyed",
                                      "rated",
                                      "Mfrstinstall",
                                      "Giftpackage",
                                      "GiftInstall",
                                      "GiftInstallExternal",
                                      "GiftGame_ex"};
  EXPECT_EQ(keys, expected);
}

TEST(WalletPrefKeys, FreshInstallReadsTheTableDefaults) {
  engine::MemoryPrefs store;
  engine::log::Capture capture;
  // Nothing is stored, so each int read hands back the default passed in; hasKey then shows that
  // the read itself created no entry.
  for (const auto& row : PrefKeys::kTable) {
    if (row.type == PrefKeys::Type::Int)
      EXPECT_EQ(store.getInt(row.key, row.absentInt), row.absentInt);
    else
      EXPECT_EQ(store.getString(row.key), "");
    EXPECT_FALSE(store.hasKey(row.key)) << row.key;
  }
  // 0 coins, level 1 open in both worlds, city locked, no arrows, music and sound on.
  EXPECT_EQ(store.getInt(PrefKeys::kLvlsUnlocked, 1), 1);
  EXPECT_EQ(store.getInt(PrefKeys::kCitylvlsUnlocked, 1), 1);
  EXPECT_EQ(store.getInt(PrefKeys::bestScore(1), 0), 0);
  for (int bow = 2; bow <= 5; ++bow) EXPECT_FALSE(store.hasKey(PrefKeys::bowBuy(bow)));
  // The capture was opened before the first read, so an empty list means that reading absent keys
  // logs nothing.
  EXPECT_TRUE(capture.lines().empty()) << capture.dump();
  EXPECT_EQ(store.size(), 0u);
}

}  // namespace
