// The continue offer a level opens when it runs out of arrows or time. It lives with the outcome
// pages, a folder above level play, which provides the opener; until then there is none to open.
#pragma once

namespace ContinueOffer {

// Opens the offer of the loaded scene; false when there is none.
using Opener = bool (*)();

void provide(Opener opener);
bool open();

}  // namespace ContinueOffer
