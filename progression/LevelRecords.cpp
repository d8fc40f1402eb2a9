// Per-level medal and best-score keys.
#include "progression/LevelRecords.h"

#include <algorithm>
#include <array>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "progression/SelectLevel.h"
#include "shell/PrefKeys.h"

namespace level_records {

namespace {

// Keeps each level's best medal and score in the preferences store, under keys built from a
// per-world prefix and the level number. One table ties a world number to its prefixes, unlock
// counter and level count, and the lookups go through it, so an unlisted world gives empty keys,
// no medal, no best score and zero levels. Recording compares with the stored value before
// writing, so a worse win changes nothing.
struct WorldKeys {
  int world;
  std::string_view medalPrefix, bestPrefix, unlockKey;
  int levels;
};
constexpr std::array<WorldKeys, 2> kWorlds{{
    {1, "ForestMedal", "ForestBest", PrefKeys::kLvlsUnlocked, SelectLevel::kForestLevels},
    {2, "CityMedal", "CityBest", PrefKeys::kCitylvlsUnlocked, SelectLevel::kCityLevels},
}};

const WorldKeys* worldOf(int world) {
  for (const WorldKeys& w : kWorlds)
    if (w.world == world) return &w;
  return nullptr;
}

std::string composed(std::string_view prefix, int level) {
  return std::string(prefix) + std::to_string(level);
}

}  // namespace

Medal medalFor(int arrowsLeft) {
  return arrowsLeft == 2 ? Medal::Gold : arrowsLeft == 1 ? Medal::Silver : Medal::Bronze;
}

std::string_view medalStyle(Medal medal) {
  switch (medal) {
    case Medal::Gold:
      return "medal-gold";
    case Medal::Silver:
      return "medal-silver";
    case Medal::Bronze:
      return "medal-bronze";
    case Medal::None:
      break;
  }
  return {};
}

std::string medalKey(int world, int level) {
  // An empty key means an unknown world; medal, best and record test for it before they touch the
  // store.
  const WorldKeys* w = worldOf(world);
  return w ? composed(w->medalPrefix, level) : std::string();
}

std::string bestKey(int world, int level) {
  const WorldKeys* w = worldOf(world);
  return w ? composed(w->bestPrefix, level) : std::string();
}

Medal medal(int world, int level) {
  const std::string key = medalKey(world, level);
  if (key.empty()) return Medal::None;
  const int stored = engine::prefs().getInt(key, 0);
  // The range is checked before the cast because RecordsPage uses the medal as an index into a
  // four-element array; a stored 4 would point past its end.
  if (stored < 0 || stored > static_cast<int>(Medal::Gold)) {
    engine::log::warning("records: \"" + key + "\" holds " + std::to_string(stored) +
                         ", which is no medal; shown as none");
    return Medal::None;
  }
  return static_cast<Medal>(stored);
}

std::optional<int> best(int world, int level) {
  const std::string key = bestKey(world, level);
  // A level won with score 0 and one never won would both read as 0; hasKey tells them apart.
  if (key.empty() || !engine::prefs().hasKey(key)) return std::nullopt;
  return engine::prefs().getInt(key, 0);
}

void record(int world, int level, Medal won, int score) {
  const std::string mKey = medalKey(world, level);
  if (mKey.empty() || level < 1) {
    engine::log::warning("records: no record kept for level " + std::to_string(level) +
                         " of world " + std::to_string(world));
    return;
  }
  auto& store = engine::prefs();
  // Medals compare by enum value: a stored Silver (2) gives way to Gold (3) but not to Bronze (1).
  // A stored value that is no medal reads as None, so a won medal replaces it.
  if (static_cast<int>(won) > static_cast<int>(medal(world, level)))
    store.setInt(mKey, static_cast<int>(won));
  const std::string bKey = bestKey(world, level);
  // The first win is stored whatever its score, even 0, so that best finds a key afterwards.
  if (!store.hasKey(bKey) || score > store.getInt(bKey, 0)) store.setInt(bKey, score);
}

int levelCount(int world) {
  const WorldKeys* w = worldOf(world);
  return w ? w->levels : 0;
}

int openLevels(int world) {
  const WorldKeys* w = worldOf(world);
  if (!w) return 0;
  auto& store = engine::prefs();
  // The city's counter defaults to 1, so without this test a locked city would report one open
  // level.
  if (world == 2 && store.getInt(PrefKeys::kWorld2Unlock, 0) == 0) return 0;
  // Winning the last level moves the counter past the end: forest level 13 stores 14, which is
  // clamped back to 13 here.
  return std::clamp(store.getInt(w->unlockKey, 1), 0, w->levels);
}

}  // namespace level_records
