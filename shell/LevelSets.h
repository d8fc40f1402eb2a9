// The level-number sets that choose a level's look and music: the fog-free levels and the
// sea, forest and city music sets (1 to 50 between them, disjoint).
#pragma once

namespace LevelSets {

enum class Music { None, Sea, Forest, City };

bool fogFree(int level);
// None for numbers outside 1..50.
Music music(int level);

}  // namespace LevelSets
