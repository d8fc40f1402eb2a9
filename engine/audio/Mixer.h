// Mixes voices of clips, each in its own file format, into the device's rate and channels as
// they play: a short windowed-sinc filter changes the rate per voice, mono is spread over the
// front pair, stereo folded for a mono device. Nothing here knows the device; the backend calls
// mix() from its audio thread and the game drives voices from its own.
//
// Threads: start() hands a new voice over under a lock held only for that hand-over; stop,
// pause and gain are atomics the mixing thread reads; what the mixing thread lets go of comes
// back to the game's thread in collect() to be freed, so neither thread waits on the other's
// work (file reads, freeing, logging).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipReader.h"

namespace engine {

class Mixer {
 public:
  // Far more than a phone game sounds at once; a leak of voices shows up as a warning, not a hang.
  static constexpr std::size_t kMaxVoices = 256;

  // What the game's thread and the mixing thread share about one voice.
  struct Control {
    enum State : int { Playing, Ended, Failed };
    std::atomic<float> gain{1};
    std::atomic<bool> paused{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> state{Playing};
    std::string problem;  // why it failed; written before state turns Failed
  };
  using Voice = std::shared_ptr<Control>;

  Mixer(int rate, int channels);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int rate() const { return rate_; }
  int channels() const { return channels_; }

  // ---- the game's thread ----
  // A new voice, or null with the reason in `problem` (a streamed clip's file is gone, or every
  // voice is busy).
  Voice start(const std::shared_ptr<const AudioClip>& clip, bool loop, float gain,
              std::string& problem);
  static void stop(const Voice& v) { v->stopped = true; }
  static void setPaused(const Voice& v, bool paused) { v->paused = paused; }
  static void setGain(const Voice& v, float gain) { v->gain = gain; }
  // Playing, or paused where it was; false once it ended, failed or was stopped.
  static bool active(const Voice& v) {
    return !v->stopped && v->state.load(std::memory_order_acquire) == Control::Playing;
  }
  void setListenerVolume(float volume) { listener_ = volume; }
  // Frees voices the mixing thread is done with.
  void collect();

  // ---- the mixing thread ----
  // Writes `frames` interleaved frames in the device's channels (silence where nothing plays).
  void mix(float* out, std::size_t frames);
  void mix(std::int16_t* out, std::size_t frames);

  struct Kernel;

 private:
  struct Playing;
  void admit();
  void mixVoice(Playing& v, float* out, std::size_t frames);

  int rate_;
  int channels_;
  std::atomic<float> listener_{1};
  std::map<int, std::shared_ptr<const Kernel>> kernels_;  // by source rate; game thread only
  std::size_t live_ = 0;                                  // started and not yet collected

  std::mutex lock_;  // pending_ and retired_
  std::vector<std::unique_ptr<Playing>> pending_;
  std::vector<std::unique_ptr<Playing>> retired_;

  std::vector<std::unique_ptr<Playing>> playing_;  // mixing thread only
  std::vector<float> slice_;                       // mixing thread only
};

}  // namespace engine
