// Each level's best medal and best score, kept per world in keys of their own beside the
// progress keys (which keep their meaning), and what the map and the records pages read of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace level_records {

enum class Medal { None = 0, Bronze = 1, Silver = 2, Gold = 3 };

// The medal a won level gives for the arrows it had left: 2 gold, 1 silver, any other bronze.
Medal medalFor(int arrowsLeft);
// The skin style a medal draws with ("medal-gold"...); empty for none.
std::string_view medalStyle(Medal medal);

// "ForestMedal7", "CityBest3": a world's prefix and the level's decimal digits. Empty for a
// world other than 1 (forest) or 2 (city).
std::string medalKey(int world, int level);
std::string bestKey(int world, int level);

// The best medal won on a level; None when it was never won. A stored value that is no medal
// reads as None, with a warning.
Medal medal(int world, int level);
// The best score of a won level; none when it was never won.
std::optional<int> best(int world, int level);

// A won level: keeps the better medal and the higher score. Call it inside the outcome's batch.
void record(int world, int level, Medal medal, int score);

// How many levels a world has (13 forest, 8 city; 0 for another world) and how many of them
// are open: the world's counter within that count, none of the city's before it is unlocked.
int levelCount(int world);
int openLevels(int world);

}  // namespace level_records
