// The looping tunes: one per world theme, the plain level tune and the menu tune.
#pragma once

#include "tools/soundgen/Synth.h"

namespace soundgen::music {

Buffer forest();
Buffer sea();
Buffer city();
Buffer playTune();
Buffer menu();

}  // namespace soundgen::music
