// What the audio system asks of whatever makes the sound: start, stop, pause and loudness of
// voices, and the listener volume. A voice is one playing of one clip.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  virtual std::string_view name() const = 0;
  // True when nothing reaches a speaker (tests, headless runs, no device).
  virtual bool silent() const = 0;

  // Starts a voice at the given gain (0..1, already including mute); 0 when it cannot start.
  virtual std::uint64_t start(const std::shared_ptr<const AudioClip>& clip, bool loop,
                              float gain) = 0;
  virtual void stop(std::uint64_t voice) = 0;
  virtual void setPaused(std::uint64_t voice, bool paused) = 0;
  virtual void setGain(std::uint64_t voice, float gain) = 0;
  // Started and not yet at its end; a paused voice is still active.
  virtual bool active(std::uint64_t voice) const = 0;
  // Seconds this voice has played, counting every pass of a loop.
  virtual double played(std::uint64_t voice) const = 0;

  // The master volume over every voice: 0 silences all, 1 leaves them as they are.
  virtual void setListenerVolume(float volume) = 0;

  // Real seconds since the last frame; voices that are not paused move on by that much.
  virtual void advance(double realSeconds) = 0;
};

// Seconds a voice has played. Both backends keep one per voice so the game reads the same
// position from either.
struct VoiceClock {
  double played = 0;
  bool paused = false;
  void advance(double seconds) {
    if (!paused) played += seconds;
  }
};

}  // namespace engine
