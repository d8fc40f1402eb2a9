// Level-number sets, kept as tables so a change of level data never touches code paths.
#include "shell/LevelSets.h"

#include <algorithm>
#include <array>

namespace {

// Fixed tables answer two separate questions by linear search, so a level's fog need not follow
// its music: 30 is fog free with forest music, while 4 and 29 have sea music but are not fog free.
constexpr std::array kFogFree{5,  8,  10, 13, 16, 17, 20, 23, 26, 27, 28, 30, 31,
                              34, 35, 36, 38, 40, 42, 43, 44, 45, 47, 48, 49, 50};
constexpr std::array kSea{4,  5,  8,  10, 13, 16, 17, 20, 23, 26, 27, 28, 29, 31,
                          34, 35, 36, 38, 40, 42, 43, 44, 45, 47, 48, 49, 50};
constexpr std::array kForest{1, 2, 3, 6, 11, 14, 15, 18, 21, 22, 25, 30, 32, 39, 41, 46};
constexpr std::array kCity{7, 9, 12, 19, 24, 33, 37};

template <class A>
bool in(const A& set, int level) {
  return std::find(set.begin(), set.end(), level) != set.end();
}

}  // namespace

namespace LevelSets {

bool fogFree(int level) {
  return in(kFogFree, level);
}

Music music(int level) {
  // The sets share no number, so the order of these tests does not matter; 0 or 51 falls through
  // to None.
  if (in(kSea, level)) return Music::Sea;
  if (in(kForest, level)) return Music::Forest;
  if (in(kCity, level)) return Music::City;
  return Music::None;
}

}  // namespace LevelSets
