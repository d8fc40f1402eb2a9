// Every key of the preferences store, with its type and the value a
// read returns when it is absent, plus the two composed keys (prefix + decimal digits).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace PrefKeys {

// Integer keys.
inline constexpr std::string_view kCoins = "coins";
inline constexpr std::string_view kLvlsUnlocked = "lvlsUnlocked";
inline constexpr std::string_view kCitylvlsUnlocked = "CitylvlsUnlocked";
inline constexpr std::string_view kBestScorePrefix = "ZentravaBestScore";  // + currentlevel
inline constexpr std::string_view kTotalScore = "totalScore";
inline constexpr std::string_view kArrowsCount = "ArrowsCount";
inline constexpr std::string_view kBowBuyPrefix = "ZentraBuy";  // + bow number; has-key only
inline constexpr std::string_view kWorld2Unlock = "world2Unlock";
inline constexpr std::string_view kMusic = "mkey";
inline constexpr std::string_view kSound = "skey";
inline constexpr std::string_view kHint = "Hintkey";
inline constexpr std::string_view kNotif = "NotifKey";

// Text keys.
inline constexpr std::string_view kAdsBuyed = "adsbuyed";
inline constexpr std::string_view kRated = "rated";
inline constexpr std::string_view kMfrstinstall = "Mfrstinstall";  // has-key only
inline constexpr std::string_view kGiftpackage = "Giftpackage";
inline constexpr std::string_view kGiftInstall = "GiftInstall";
inline constexpr std::string_view kGiftInstallExternal = "GiftInstallExternal";
inline constexpr std::string_view kGiftGameEx = "GiftGame_ex";

// Composed keys: the prefix followed directly by the decimal digits (no separator, no padding).
inline std::string bestScore(int level) {
  return std::string(kBestScorePrefix) + std::to_string(level);
}
inline std::string bowBuy(int bow) {
  return std::string(kBowBuyPrefix) + std::to_string(bow);
}

enum class Type { Int, Text };

// One row of the key table. absentInt is what an integer read returns when the key is absent
// (1 = on for the four settings keys; for "mkey" and "skey" the reader then stores it). Text keys
// read as the empty text when absent.
struct KeySpec {
  std::string_view key;
  Type type;
  int absentInt;
};

// The plain keys of the table; the composed ones are bestScore(n) (int, absent 0) and
// bowBuy(n) (int, tested by presence).
inline constexpr std::array<KeySpec, 17> kTable{{
    {kCoins, Type::Int, 0},
    {kLvlsUnlocked, Type::Int, 1},
    {kCitylvlsUnlocked, Type::Int, 1},
    {kTotalScore, Type::Int, 0},
    {kArrowsCount, Type::Int, 0},
    {kWorld2Unlock, Type::Int, 0},
    {kMusic, Type::Int, 1},
    {kSound, Type::Int, 1},
    {kHint, Type::Int, 1},
    {kNotif, Type::Int, 1},
    {kAdsBuyed, Type::Text, 0},
    {kRated, Type::Text, 0},
    {kMfrstinstall, Type::Text, 0},
    {kGiftpackage, Type::Text, 0},
    {kGiftInstall, Type::Text, 0},
    {kGiftInstallExternal, Type::Text, 0},
    {kGiftGameEx, Type::Text, 0},
}};

}  // namespace PrefKeys
