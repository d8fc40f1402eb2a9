// Shared statics of higher folders that shell pages set: the level and world chosen for play,
// and the flags the menu's first frame raises. The owning folders provide these slots when they
// register their classes; an unprovided slot does nothing (and reads 0).
#pragma once

#include "engine/core/Provided.h"

namespace SharedFlags {

// Level play's level number and world, set as the level map sets them.
inline engine::Provided<void(int level, int world)> chooseLevel;
inline engine::Provided<int()> selectedWorld;
// GameManager.isCameFromStarting and SelectLevel.isCharSelectOpen, both set to true.
inline engine::Provided<void()> cameFromStarting;
inline engine::Provided<void()> charSelectOpen;

}  // namespace SharedFlags
