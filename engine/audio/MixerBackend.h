// Sound through SDL2_mixer: one mixer channel per voice (more are allocated as needed), the
// listener volume as the mixer's master volume, clips converted once to the device format.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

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

  int channelCount() const { return static_cast<int>(channelOwner_.size()); }

 private:
  MixerBackend(int rate, unsigned short format, int channels);

  struct ChunkFree {
    void operator()(Mix_Chunk* c) const;
  };
  // A clip in the device's format. The chunk points into pcm, which therefore lives as long.
  struct Prepared {
    std::weak_ptr<const AudioClip> clip;
    std::vector<unsigned char> pcm;
    std::unique_ptr<Mix_Chunk, ChunkFree> chunk;
  };
  struct Voice {
    int channel;
    VoiceClock clock;
    std::shared_ptr<const AudioClip> clip;  // keeps its chunk alive while it plays
  };

  Mix_Chunk* prepare(const std::shared_ptr<const AudioClip>& clip);
  int freeChannel();
  bool ownsChannel(std::uint64_t voice, const Voice& v) const;

  int rate_;
  unsigned short format_;
  int deviceChannels_;
  std::vector<std::uint64_t> channelOwner_;  // which voice a mixer channel was last given to
  std::unordered_map<std::uint64_t, Voice> voices_;
  std::unordered_map<const AudioClip*, Prepared> prepared_;
  std::uint64_t next_ = 1;
};

}  // namespace engine
