// The number of the level being played, as the sound layer needs it to choose level music. Level
// play, a folder above this one, provides it; until it does the number reads 0 (menu music).
#pragma once

#include "engine/core/Provided.h"

namespace LevelNumber {

inline engine::Provided<int()> current;

}  // namespace LevelNumber
