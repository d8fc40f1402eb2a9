// The backend with no device: nothing is heard, but every voice runs for exactly its clip's
// length on the frame clock, so pools, waits and "is it still playing" behave as with sound.
#pragma once

#include <unordered_map>

#include "engine/audio/AudioBackend.h"

namespace engine {

class SilentBackend : public AudioBackend {
 public:
  std::string_view name() const override { return "silent"; }
  bool silent() const override { return true; }

  std::uint64_t start(const std::shared_ptr<const AudioClip>& clip, bool loop, float gain) override;
  void stop(std::uint64_t voice) override { voices_.erase(voice); }
  void setPaused(std::uint64_t voice, bool paused) override;
  void setGain(std::uint64_t voice, float gain) override;
  bool active(std::uint64_t voice) const override;
  double played(std::uint64_t voice) const override;
  void setListenerVolume(float volume) override { listener_ = volume; }
  void advance(double realSeconds) override;

  float listenerVolume() const { return listener_; }
  float gain(std::uint64_t voice) const;
  std::size_t voiceCount() const { return voices_.size(); }

 private:
  struct Voice {
    double length;
    double tolerance;  // half a sample: float frame times must not leave a sliver unplayed
    bool loop;
    float gain;
    VoiceClock clock;
    bool finished() const { return !loop && clock.played >= length - tolerance; }
  };
  std::unordered_map<std::uint64_t, Voice> voices_;
  std::uint64_t next_ = 1;
  float listener_ = 1;
};

}  // namespace engine
