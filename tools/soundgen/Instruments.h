// Voices shared by the effects and the tunes: bells, marimba, flute, pad, bass and drums.
// Each returns one note as a buffer that starts at its onset.
#pragma once

#include <cstdint>

#include "tools/soundgen/Synth.h"

namespace soundgen {

Buffer bell(double hz, double seconds);
Buffer marimba(double hz, double seconds);
Buffer flute(double hz, double seconds);
Buffer pad(double hz, double seconds);
Buffer bass(double hz, double seconds);
Buffer squareLead(double hz, double seconds);
Buffer stringPluck(double hz, double seconds, std::uint64_t seed);

Buffer kick();
Buffer hat(std::uint64_t seed);
Buffer clap(std::uint64_t seed);
Buffer shaker(std::uint64_t seed);

}  // namespace soundgen
