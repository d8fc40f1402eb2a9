// The number of the level being played, as the sound layer needs it to choose level music. Level
// play, a folder above this one, provides it; until it does the number reads 0 (menu music).
#pragma once

namespace LevelNumber {

using Source = int (*)();

void provide(Source source);
int current();

}  // namespace LevelNumber
