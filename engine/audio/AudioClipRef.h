// A clip named in a scene file ("sounds/Draw.wav" or an id such as "ArrowRelease"), loaded
// through the audio system the first time it is used.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Reflect.h"

namespace engine {

struct AudioClipRef {
  std::string name;
  // Filled on first use, or given directly by code that built the clip itself.
  std::shared_ptr<const AudioClip> clip;

  AudioClipRef() = default;
  AudioClipRef(std::string n) : name(std::move(n)) {}
  AudioClipRef(const char* n) : name(n) {}
  AudioClipRef(std::shared_ptr<const AudioClip> c)
      : name(c ? c->name() : std::string()), clip(std::move(c)) {}

  bool empty() const { return name.empty() && !clip; }
};

// Scene files write a clip as its name (a string), or null for none.
template <>
struct Codec<AudioClipRef> {
  static const char* label() { return "clip name"; }
  static void read(AudioClipRef& v, const Json& j, FieldContext& ctx);
  static Json write(const AudioClipRef& v);
};

}  // namespace engine
