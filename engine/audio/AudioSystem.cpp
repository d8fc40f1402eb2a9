// Voice bookkeeping over the backend, the device fallback and the listener volume.
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "engine/audio/MixerBackend.h"
#include "engine/audio/SilentBackend.h"
#include "engine/log/Log.h"

namespace engine {

namespace {
// Keeps the table of voices that sources have started and passes their requests on to the current
// backend. Sources hold the system's own ids, which are mapped to backend ids here, so a backend
// can be swapped without an old id reaching a new voice. A backend is present from construction
// on, a silent one if need be, so calls go to it without a null check. beginFrame moves the
// backend's time forward and then drops voices that ended or lost their owner.
std::vector<std::filesystem::path> foldersFromEnvironment() {
  std::vector<std::filesystem::path> dirs;
  // The order matters: the library takes the first folder that has a name, so generated sounds win
  // over content. Unset or empty variables are skipped.
  for (const char* var : {"FLETCH_GENERATED_DIR", "FLETCH_CONTENT_DIR"})
    if (const char* v = std::getenv(var); v && *v) dirs.emplace_back(v);
  return dirs;
}
}  // namespace

AudioSystem::AudioSystem(World&) : backend_(std::make_unique<SilentBackend>()) {
  clips_.setSearchDirs(foldersFromEnvironment());
}

AudioSystem::~AudioSystem() {
  for (auto& [id, v] : voices_) backend_->stop(v.backendVoice);
  voices_.clear();
}

bool AudioSystem::openDevice() {
  // With a device already in use this returns early, so calling again does not cut off running
  // voices.
  if (!backend_->silent()) return true;
  std::string error;
  if (auto mixer = MixerBackend::open(error)) {
    useBackend(std::move(mixer));
    log::info("audio: sound device open");
    return true;
  }
  if (!warnedNoDevice_) {
    warnedNoDevice_ = true;
    log::warning("audio: " + error + "; the game carries on without sound");
  }
  return false;
}

void AudioSystem::useBackend(std::unique_ptr<AudioBackend> backend) {
  if (!backend) backend = std::make_unique<SilentBackend>();
  // Backend ids mean something only to the backend that issued them, so the voices must be stopped
  // before it is replaced. next_ is not reset, so an id a source still holds finds nothing instead
  // of someone else's voice.
  for (auto& [id, v] : voices_) backend_->stop(v.backendVoice);
  voices_.clear();
  backend_ = std::move(backend);
  // A new backend does not know the volume set earlier, so it is handed over again.
  backend_->setListenerVolume(listener_);
}

void AudioSystem::setListenerVolume(float volume) {
  listener_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  backend_->setListenerVolume(listener_);
}

void AudioSystem::applyPause(Voice& v) {
  // Two independent reasons hold a voice. When the app returns, a voice its source had paused
  // still gives true || false and stays paused.
  backend_->setPaused(v.backendVoice, v.paused || appPaused_);
}

void AudioSystem::setAppPaused(bool paused) {
  if (paused == appPaused_) return;
  appPaused_ = paused;
  for (auto& [id, v] : voices_) applyPause(v);
}

const std::shared_ptr<const AudioClip>& AudioSystem::resolve(AudioClipRef& ref) {
  // After a failed load the clip stays null and is looked up again on the next use; the library
  // answers that from its cache.
  if (!ref.clip && !ref.name.empty()) ref.clip = clips_.get(ref.name);
  return ref.clip;
}

VoiceId AudioSystem::startVoice(const std::shared_ptr<const AudioClip>& clip, bool loop, float gain,
                                Component* owner) {
  if (!clip) return 0;
  const std::uint64_t bv = backend_->start(clip, loop, std::clamp(gain, 0.0f, 1.0f));
  if (bv == 0) return 0;
  const VoiceId id = next_++;
  Voice& v =
      voices_.emplace(id, Voice{bv, clip, loop, false, owner != nullptr, owner}).first->second;
  // A voice started while the app is in the background must be held at once, since setAppPaused
  // acts only when the state changes.
  if (appPaused_) applyPause(v);
  return id;
}

void AudioSystem::stopVoice(VoiceId voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  backend_->stop(it->second.backendVoice);
  voices_.erase(it);
}

void AudioSystem::setVoicePaused(VoiceId voice, bool paused) {
  auto it = voices_.find(voice);
  if (it == voices_.end() || it->second.paused == paused) return;
  it->second.paused = paused;
  applyPause(it->second);
}

void AudioSystem::setVoiceGain(VoiceId voice, float gain) {
  if (auto it = voices_.find(voice); it != voices_.end())
    backend_->setGain(it->second.backendVoice, std::clamp(gain, 0.0f, 1.0f));
}

bool AudioSystem::voiceActive(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it != voices_.end() && backend_->active(it->second.backendVoice);
}

bool AudioSystem::voicePaused(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it != voices_.end() && it->second.paused;
}

double AudioSystem::voiceTime(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end() || !backend_->active(it->second.backendVoice)) return 0.0;
  const double played = backend_->played(it->second.backendVoice);
  const double length = it->second.clip->length();
  // With a 2 second clip and 5 seconds played, a loop is at 1 second and a single play is capped
  // at 2. The cap is needed because played time grows in whole frame steps and can overshoot the
  // end.
  return it->second.loop ? std::fmod(played, length) : std::min(played, length);
}

void AudioSystem::beginFrame(World& world) {
  // Unscaled time keeps positions moving at time scale 0, but they stand still while the app is
  // paused.
  if (!appPaused_) backend_->advance(world.time().unscaledDeltaTime);
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    // A source that vanished without stopping (torn down with its world) must not leave a loop.
    const bool orphaned = v.owned && !v.owner;
    if (orphaned || !backend_->active(v.backendVoice)) {
      // Also called for voices that have already ended, so the backend can let go of its record
      // and channel.
      backend_->stop(v.backendVoice);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
