// Silent voices: a clock per voice, advanced by real frame time while not paused.
#include "engine/audio/SilentBackend.h"

#include <iterator>

namespace engine {

// Keeps voices in a table under rising ids; start() adds an entry, the setters edit it, and only
// advance() moves the clocks and drops voices that have run out. A stopped or finished id is
// simply absent, so it reads as inactive with zero played time and gain.
std::uint64_t SilentBackend::start(const std::shared_ptr<const AudioClip>& clip, bool loop,
                                   float gain) {
  // next_ begins at 1, which leaves 0 free to mean that nothing was started.
  if (!clip || clip->frames() == 0) return 0;
  const std::uint64_t id = next_++;
  voices_.emplace(id, Voice{clip->length(), 0.5 / clip->sampleRate(), loop, gain, {}});
  return id;
}

void SilentBackend::setPaused(std::uint64_t voice, bool paused) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.clock.paused = paused;
}

void SilentBackend::setGain(std::uint64_t voice, float gain) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.gain = gain;
}

bool SilentBackend::active(std::uint64_t voice) const {
  auto it = voices_.find(voice);
  return it != voices_.end() && !it->second.finished();
}

double SilentBackend::played(std::uint64_t voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0.0 : it->second.clock.played;
}

float SilentBackend::gain(std::uint64_t voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0.0f : it->second.gain;
}

void SilentBackend::advance(double realSeconds) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    it->second.clock.advance(realSeconds);
    // erase() hands back the following iterator; stepping on from an erased one would be
    // undefined.
    it = it->second.finished() ? voices_.erase(it) : std::next(it);
  }
}

}  // namespace engine
