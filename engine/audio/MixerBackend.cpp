// SDL2_mixer opens and runs the device; its channels stay unused, since a chunk must be in the
// device's format and that is the fourfold copy of every clip we no longer keep. The device's
// buffer is filled by our mixer through the music hook.
#include "engine/audio/MixerBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>

#include "engine/log/Log.h"

namespace engine {

namespace {
constexpr int kRate = 44100;
// About 23 ms at 44.1 kHz: low enough for a bow release to feel immediate.
constexpr int kBufferFrames = 1024;

// The clip, and for a streamed one the file it is read from.
std::string describe(const AudioClip& clip) {
  std::string d = "\"" + clip.name() + "\"";
  if (clip.streamed()) d += " (sound file \"" + clip.streamedData().file.string() + "\")";
  return d;
}
}  // namespace

std::unique_ptr<MixerBackend> MixerBackend::open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio could not start: ") + SDL_GetError();
    return nullptr;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) != 0) {
    // One device per process: two worlds mixing into one device would fight.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    error = "the sound device is already open elsewhere in this program";
    return nullptr;
  }
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
    error = std::string("no sound device: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_QuerySpec(&rate, &format, &channels);
  if (format != AUDIO_S16SYS || channels < 1) {
    // SDL converts to the format asked for, so this is a device we do not understand.
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    error = "the sound device took an unexpected sample format";
    return nullptr;
  }
  std::unique_ptr<MixerBackend> backend(new MixerBackend(rate, channels));
  Mix_HookMusic(&MixerBackend::fill, backend.get());
  return backend;
}

MixerBackend::MixerBackend(int rate, int channels) : mixer_(rate, channels) {}

MixerBackend::~MixerBackend() {
  Mix_HookMusic(nullptr, nullptr);  // waits for a fill under way to finish
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerBackend::fill(void* self, unsigned char* stream, int len) {
  auto& mixer = static_cast<MixerBackend*>(self)->mixer_;
  const auto frames = static_cast<std::size_t>(len) /
                      (sizeof(std::int16_t) * static_cast<std::size_t>(mixer.channels()));
  mixer.mix(reinterpret_cast<std::int16_t*>(stream), frames);
}

std::uint64_t MixerBackend::start(const std::shared_ptr<const AudioClip>& clip, bool loop,
                                  float gain) {
  if (!clip || clip->frames() == 0) return 0;
  std::string problem;
  Mixer::Voice control = mixer_.start(clip, loop, gain, problem);
  if (!control) {
    log::warning("audio: cannot play " + describe(*clip) + ": " + problem + "; it stays silent");
    return 0;
  }
  const std::uint64_t id = next_++;
  voices_.emplace(id, Voice{std::move(control), {}, clip});
  return id;
}

void MixerBackend::stop(std::uint64_t voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  Mixer::stop(it->second.control);
  voices_.erase(it);
}

void MixerBackend::setPaused(std::uint64_t voice, bool paused) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.clock.paused = paused;
  Mixer::setPaused(it->second.control, paused);
}

void MixerBackend::setGain(std::uint64_t voice, float gain) {
  if (auto it = voices_.find(voice); it != voices_.end())
    Mixer::setGain(it->second.control, std::clamp(gain, 0.0f, 1.0f));
}

bool MixerBackend::active(std::uint64_t voice) const {
  auto it = voices_.find(voice);
  return it != voices_.end() && Mixer::active(it->second.control);
}

double MixerBackend::played(std::uint64_t voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0.0 : it->second.clock.played;
}

void MixerBackend::setListenerVolume(float volume) {
  mixer_.setListenerVolume(std::clamp(volume, 0.0f, 1.0f));
}

void MixerBackend::advance(double realSeconds) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    const Mixer::Control& c = *it->second.control;
    if (c.state.load(std::memory_order_acquire) == Mixer::Control::Failed)
      log::warning("audio: " + describe(*it->second.clip) + " stopped: " + c.problem +
                   "; it stays silent");
    if (!Mixer::active(it->second.control)) {
      it = voices_.erase(it);
      continue;
    }
    it->second.clock.advance(realSeconds);
    ++it;
  }
  mixer_.collect();
}

}  // namespace engine
