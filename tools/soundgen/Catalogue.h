// Every clip the game asks for, by the identifier its sound table uses, with how to make it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/soundgen/Synth.h"

namespace soundgen {

struct SoundEntry {
  std::string id;     // also the file name: <id>.wav
  std::string table;  // "InGameSounds" or "MenuSounds"
  int slot;           // the identifier's number in that table
  bool music;         // a theme, played looping by the music source
  bool loop;          // made to repeat without a seam
  std::function<Buffer()> make;
};

const std::vector<SoundEntry>& catalogue();

// The finished samples: effects normalised with click-free edges, tunes as rendered.
Buffer render(const SoundEntry& entry);

}  // namespace soundgen
