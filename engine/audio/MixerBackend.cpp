// SDL2_mixer voices. The mixer picks nothing by itself here: we choose the free channel so its
// volume is set before the first sample is mixed, and we grow the channel count when all are busy.
#include "engine/audio/MixerBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/log/Log.h"

namespace engine {

namespace {
// Plays clips through SDL2_mixer, with one mixer channel for each voice. open claims the device,
// start has prepare convert the clip to the device's format and freeChannel pick a channel, and
// channelOwner_ records which voice has it. A channel is reused once its sound ends, so later
// calls check ownsChannel before touching it. advance moves the voices' clocks, forgets ended
// voices and frees converted copies whose clip is gone.
constexpr int kRate = 44100;
constexpr int kChannelsAtStart = 16;
// Far more than a phone game sounds at once; a leak of voices shows up as a warning, not a hang.
constexpr int kMaxChannels = 256;
// About 23 ms at 44.1 kHz: low enough for a bow release to feel immediate.
constexpr int kBufferFrames = 1024;

int toMixVolume(float v) {
  // MIX_MAX_VOLUME is 128, so a volume of 0.5 becomes 64.
  return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

void MixerBackend::ChunkFree::operator()(Mix_Chunk* c) const {
  // Frees the chunk but not its samples: chunks made by Mix_QuickLoad_RAW only point at memory
  // that the caller owns.
  Mix_FreeChunk(c);
}

std::unique_ptr<MixerBackend> MixerBackend::open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio could not start: ") + SDL_GetError();
    return nullptr;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  // Mix_QuerySpec returns how often the device has been opened, so anything but 0 means someone
  // else is using it.
  if (Mix_QuerySpec(&rate, &format, &channels) != 0) {
    // One device per process: two worlds mixing into one set of channels would fight.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    error = "the sound device is already open elsewhere in this program";
    return nullptr;
  }
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
    error = std::string("no sound device: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // The device may have been opened with other values than requested. prepare converts to what is
  // read back here.
  Mix_QuerySpec(&rate, &format, &channels);
  // The count must match the initial size of channelOwner_ set in the constructor.
  Mix_AllocateChannels(kChannelsAtStart);
  Mix_MasterVolume(MIX_MAX_VOLUME);
  return std::unique_ptr<MixerBackend>(new MixerBackend(rate, format, channels));
}

MixerBackend::MixerBackend(int rate, unsigned short format, int channels)
    : rate_(rate), format_(format), deviceChannels_(channels), channelOwner_(kChannelsAtStart, 0) {}

MixerBackend::~MixerBackend() {
  // The order matters: channels stop before the chunks they read are freed, chunks go before the
  // mixer closes, and the audio subsystem goes last.
  Mix_HaltChannel(-1);
  voices_.clear();
  prepared_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerBackend::prepare(const std::shared_ptr<const AudioClip>& clip) {
  auto it = prepared_.find(clip.get());
  // The key is a raw address, which a new clip can reuse after the old one is freed. The weak
  // pointer shows whether the entry still belongs to this very clip.
  if (it != prepared_.end() && it->second.clip.lock() == clip) return it->second.chunk.get();
  if (it != prepared_.end()) prepared_.erase(it);  // an old clip freed at the same address

  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip->channels()),
                        clip->sampleRate(), format_, static_cast<Uint8>(deviceChannels_),
                        rate_) < 0) {
    log::warning("audio: cannot convert \"" + clip->name() +
                 "\" for the device: " + SDL_GetError());
    return nullptr;
  }
  Prepared p;
  p.clip = clip;
  const std::size_t bytes = clip->samples().size() * sizeof(std::int16_t);
  cvt.len = static_cast<int>(bytes);
  // SDL converts in place, so the buffer needs room for the largest stage before it starts. Mono
  // at 22050 Hz turned into stereo at 44100 Hz ends up four times as long.
  p.pcm.resize(bytes * static_cast<std::size_t>(cvt.len_mult));
  std::memcpy(p.pcm.data(), clip->samples().data(), bytes);
  std::size_t converted = bytes;
  if (cvt.needed) {
    cvt.buf = p.pcm.data();
    if (SDL_ConvertAudio(&cvt) != 0) {
      log::warning("audio: cannot convert \"" + clip->name() +
                   "\" for the device: " + SDL_GetError());
      return nullptr;
    }
    converted = static_cast<std::size_t>(cvt.len_cvt);
  }
  p.pcm.resize(converted);  // shrinking keeps the buffer where it is
  // The chunk points into p.pcm without copying, so that buffer must live as long as the chunk and
  // must not be resized from here on.
  p.chunk.reset(Mix_QuickLoad_RAW(p.pcm.data(), static_cast<Uint32>(converted)));
  if (!p.chunk) return nullptr;
  // Taken before p is moved into the map, after which p.chunk no longer holds it.
  Mix_Chunk* chunk = p.chunk.get();
  prepared_.emplace(clip.get(), std::move(p));
  return chunk;
}

// Returns a channel that is not in use, or -1 at the limit. Mix_Playing also counts paused
// channels, so a held voice keeps its place.
int MixerBackend::freeChannel() {
  for (int ch = 0; ch < channelCount(); ++ch)
    if (!Mix_Playing(ch)) return ch;
  if (channelCount() >= kMaxChannels) return -1;
  const int first = channelCount();
  const int grown = std::min(kMaxChannels, first * 2);
  Mix_AllocateChannels(grown);
  channelOwner_.resize(static_cast<std::size_t>(grown), 0);
  // The old count is the index of the first new channel: with 16 busy, the mixer grows to 32 and
  // channel 16 is returned.
  return first;
}

std::uint64_t MixerBackend::start(const std::shared_ptr<const AudioClip>& clip, bool loop,
                                  float gain) {
  // An empty clip has nothing to sound, and its zero length would make the loop position in
  // AudioSystem::voiceTime a remainder by zero.
  if (!clip || clip->frames() == 0) return 0;
  Mix_Chunk* chunk = prepare(clip);
  if (!chunk) return 0;
  const int ch = freeChannel();
  if (ch < 0) {
    log::warning("audio: all " + std::to_string(kMaxChannels) + " mixer channels are busy; \"" +
                 clip->name() + "\" is skipped");
    return 0;
  }
  Mix_Volume(ch, toMixVolume(gain));
  if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
    log::warning("audio: cannot play \"" + clip->name() + "\": " + Mix_GetError());
    return 0;
  }
  const std::uint64_t id = next_++;
  // Overwrites the id of a voice that ended on this channel, and from then on that voice counts as
  // inactive.
  channelOwner_[static_cast<std::size_t>(ch)] = id;
  // Holding the clip keeps its weak pointer in prepared_ from expiring, so advance cannot free a
  // chunk that is still being mixed.
  voices_.emplace(id, Voice{ch, {}, clip});
  return id;
}

bool MixerBackend::ownsChannel(std::uint64_t voice, const Voice& v) const {
  return channelOwner_[static_cast<std::size_t>(v.channel)] == voice;
}

void MixerBackend::stop(std::uint64_t voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  // Without this check, stopping a voice that ended long ago would cut off whatever now plays on
  // its old channel.
  if (ownsChannel(voice, it->second)) {
    Mix_HaltChannel(it->second.channel);
    channelOwner_[static_cast<std::size_t>(it->second.channel)] = 0;
  }
  voices_.erase(it);
}

void MixerBackend::setPaused(std::uint64_t voice, bool paused) {
  auto it = voices_.find(voice);
  if (it == voices_.end() || !ownsChannel(voice, it->second)) return;
  // played() reads the position from this clock and not from the mixer, so the clock has to be
  // told about the pause as well.
  it->second.clock.paused = paused;
  if (paused)
    Mix_Pause(it->second.channel);
  else
    Mix_Resume(it->second.channel);
}

void MixerBackend::setGain(std::uint64_t voice, float gain) {
  auto it = voices_.find(voice);
  if (it != voices_.end() && ownsChannel(voice, it->second))
    Mix_Volume(it->second.channel, toMixVolume(gain));
}

bool MixerBackend::active(std::uint64_t voice) const {
  auto it = voices_.find(voice);
  // A paused channel still counts as playing, so a held voice stays active.
  return it != voices_.end() && ownsChannel(voice, it->second) &&
         Mix_Playing(it->second.channel) != 0;
}

double MixerBackend::played(std::uint64_t voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0.0 : it->second.clock.played;
}

void MixerBackend::setListenerVolume(float volume) {
  // The master volume is applied on top of the channel volumes, so each voice's own gain is left
  // alone.
  Mix_MasterVolume(toMixVolume(volume));
}

void MixerBackend::advance(double realSeconds) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (!active(it->first)) {
      // If a newer voice has taken the channel, its ownership entry must stay as it is.
      if (ownsChannel(it->first, it->second))
        channelOwner_[static_cast<std::size_t>(it->second.channel)] = 0;
      it = voices_.erase(it);
      continue;
    }
    it->second.clock.advance(realSeconds);
    ++it;
  }
  // Converted copies of clips nobody holds any more.
  std::erase_if(prepared_, [](const auto& entry) { return entry.second.clip.expired(); });
}

}  // namespace engine
