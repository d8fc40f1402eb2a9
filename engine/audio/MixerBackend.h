// Sound through SDL2_mixer's device: our own mixer fills the device's buffer, converting each
// clip from its file format as it plays (no converted copies), with the listener volume over all.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/Mixer.h"

namespace engine {

class MixerBackend : public AudioBackend {
 public:
  // Opens the sound device; null, with the reason in `error`, when there is none to open.
  static std::unique_ptr<MixerBackend> open(std::string& error);
  ~MixerBackend() override;
  MixerBackend(const MixerBackend&) = delete;
  MixerBackend& operator=(const MixerBackend&) = delete;

  std::string_view name() const override { return "SDL2_mixer"; }
  bool silent() const override { return false; }

  std::uint64_t start(const std::shared_ptr<const AudioClip>& clip, bool loop, float gain) override;
  void stop(std::uint64_t voice) override;
  void setPaused(std::uint64_t voice, bool paused) override;
  void setGain(std::uint64_t voice, float gain) override;
  bool active(std::uint64_t voice) const override;
  double played(std::uint64_t voice) const override;
  void setListenerVolume(float volume) override;
  void advance(double realSeconds) override;

  const Mixer& mixer() const { return mixer_; }

 private:
  MixerBackend(int rate, int channels);
  static void fill(void* self, unsigned char* stream, int len);

  struct Voice {
    Mixer::Voice control;
    VoiceClock clock;
    std::shared_ptr<const AudioClip> clip;  // named in a warning if its file fails
  };

  Mixer mixer_;
  std::unordered_map<std::uint64_t, Voice> voices_;
  std::uint64_t next_ = 1;
};

}  // namespace engine
