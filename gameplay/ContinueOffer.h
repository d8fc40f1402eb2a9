// The continue offer a level opens when it runs out of arrows or time. It lives with the outcome
// pages, a folder above level play, which provides the opener; until then there is none to open.
#pragma once

#include "engine/core/Provided.h"

namespace ContinueOffer {

// Opens the offer of the loaded scene; false when there is none.
inline engine::Provided<bool()> open;

}  // namespace ContinueOffer
