// What pages below the ad layer ask of it: an interstitial the scheduler may show, a rewarded
// video, the banner. The ad layer, a folder above, provides them; until it does (or while no ad
// manager is alive) each answers false and the caller says so in the log.
#pragma once

#include <string>

#include "engine/core/Provided.h"

namespace AdCalls {

// An interstitial after the delay the remote flags give the page: "LC" the complete page, "LF"
// the failed page, "LS" level selection.
inline engine::Provided<bool(const std::string& page)> showInterstitial;
// A rewarded video of a reward kind (0 coins, 1 health).
inline engine::Provided<bool(int kind)> showRewardVideo;
// The banner, when the flags allow it.
inline engine::Provided<bool()> showBanner;

}  // namespace AdCalls
