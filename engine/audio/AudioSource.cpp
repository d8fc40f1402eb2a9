// Sources turn their settings into voices of the world's audio system and keep them in step
// with volume, mute, pause and the object's lifecycle.
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

// Reads and writes clip references for scene files, and turns a source's settings and calls into
// voices of the world's AudioSystem. A source keeps just voice ids, one in main_ for its own clip
// and a list for the one-shots, while the system owns the voices. A voice can end by itself, so a
// stored id may be stale; the system ignores ids it no longer knows. Volume and mute changes reach
// running voices through applyGain, and disabling or destroying the source goes through stop.
void Codec<AudioClipRef>::read(AudioClipRef& v, const Json& j, FieldContext& ctx) {
  if (j.is_null()) {
    v = AudioClipRef();
    return;
  }
  if (!j.is_string()) {
    ctx.error(std::string("expected a clip name, got ") + codec_detail::jsonTypeName(j));
    return;
  }
  const std::string name = j.get<std::string>();
  if (!name.empty() && !ClipLibrary::isSafeName(name)) {
    ctx.error("clip \"" + name + "\" must be a relative path inside a sound folder or a clip id");
    return;
  }
  // Stores the name alone, which also lets go of any clip loaded for the old name; the new one is
  // loaded when it is first resolved.
  v = AudioClipRef(name);
}

Json Codec<AudioClipRef>::write(const AudioClipRef& v) {
  if (v.empty()) return nullptr;
  return v.name;
}

AudioSystem& AudioSource::audio() const {
  return world().system<AudioSystem>();
}

// One-shots already sounding are left to finish; only the voice of the source's own clip is ended.
void AudioSource::setClip(AudioClipRef clip) {
  if (main_) {
    audio().stopVoice(main_);
    main_ = 0;
    mainClip_.reset();
  }
  clip_ = std::move(clip);
}

void AudioSource::setMute(bool mute) {
  mute_ = mute;
  applyGain();
}

void AudioSource::setVolume(float volume) {
  // std::clamp would let NaN through, so a value that is not finite becomes 0, which is silence.
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  applyGain();
}

void AudioSource::applyGain() {
  if (!main_ && oneShots_.empty()) return;  // also keeps detached sources off the world
  AudioSystem& a = audio();
  if (main_) a.setVoiceGain(main_, gain(1.0f));
  for (const OneShot& s : oneShots_) a.setVoiceGain(s.voice, gain(s.scale));
}

bool AudioSource::canPlay(std::string_view what) const {
  if (isActiveAndEnabled()) return true;
  log::warning("audio: cannot " + std::string(what) + " on \"" + object().path() +
               "\": the source is disabled or its object inactive");
  return false;
}

// Calling this while the clip is sounding and not paused restarts it from the beginning.
void AudioSource::play() {
  if (!canPlay("play")) return;
  AudioSystem& a = audio();
  // This is null when the clip is unset or cannot be loaded. startVoice then returns 0 and the
  // source is left without a voice of its own.
  const std::shared_ptr<const AudioClip>& clip = a.resolve(clip_);
  if (paused_) {
    // Resumes held one-shots as well, even if the clip itself has to start afresh because it ended
    // or was changed during the pause.
    unpause();
    if (main_ && a.voiceActive(main_) && mainClip_ == clip) return;
  }
  if (main_) a.stopVoice(main_);
  main_ = a.startVoice(clip, loop_, gain(1.0f), this);
  mainClip_ = main_ ? clip : nullptr;
}

void AudioSource::playOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale) {
  if (!clip || !canPlay("play a one-shot")) return;
  AudioSystem& a = audio();
  // Finished one-shots are forgotten here, so the list does not keep growing as a source fires
  // again and again.
  std::erase_if(oneShots_, [&](const OneShot& s) { return !a.voiceActive(s.voice); });
  // The scale may exceed 1: at volume 0.5 a scale of 2 gives gain 1.0, and the system clamps the
  // product. It is stored unclamped so that applyGain can recompute the gain when the volume
  // changes.
  const float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
  if (const VoiceId v = a.startVoice(clip, false, gain(scale), this))
    oneShots_.push_back({v, scale});
}

void AudioSource::playOneShot(AudioClipRef& clip, float volumeScale) {
  if (clip.empty() || !isActiveAndEnabled()) {
    // A null clip makes the other overload return at once, so an inactive source neither loads the
    // file nor logs a warning.
    playOneShot(std::shared_ptr<const AudioClip>(), volumeScale);
    return;
  }
  playOneShot(audio().resolve(clip), volumeScale);
}

void AudioSource::stop() {
  // Cleared even when nothing is sounding, so a pause made earlier does not carry over into the
  // next play().
  paused_ = false;
  if (!main_ && oneShots_.empty()) return;
  AudioSystem& a = audio();
  if (main_) a.stopVoice(main_);
  for (const OneShot& s : oneShots_) a.stopVoice(s.voice);
  main_ = 0;
  mainClip_.reset();
  oneShots_.clear();
}

void AudioSource::pause() {
  paused_ = true;
  if (!main_ && oneShots_.empty()) return;
  AudioSystem& a = audio();
  if (main_) a.setVoicePaused(main_, true);
  for (const OneShot& s : oneShots_) a.setVoicePaused(s.voice, true);
}

void AudioSource::unpause() {
  paused_ = false;
  if (!main_ && oneShots_.empty()) return;
  AudioSystem& a = audio();
  if (main_) a.setVoicePaused(main_, false);
  for (const OneShot& s : oneShots_) a.setVoicePaused(s.voice, false);
}

bool AudioSource::isPlaying() const {
  if (!main_ && oneShots_.empty()) return false;
  const AudioSystem& a = audio();
  // voicePaused reports the source's own pause, so a source held just because the app is in the
  // background still counts as playing.
  auto sounding = [&](VoiceId v) { return a.voiceActive(v) && !a.voicePaused(v); };
  return (main_ && sounding(main_)) ||
         std::any_of(oneShots_.begin(), oneShots_.end(),
                     [&](const OneShot& s) { return sounding(s.voice); });
}

double AudioSource::time() const {
  // main_ keeps its id after the clip has run out; voiceTime answers 0 for a voice that is no
  // longer active.
  return main_ ? audio().voiceTime(main_) : 0.0;
}

void AudioSource::onEnable() {
  if (playOnAwake_) play();
}

void AudioSource::onDisable() {
  stop();
}

void AudioSource::onDestroy() {
  stop();
}

void AudioSource::onAppPause(bool paused) {
  // The pause is global to the audio system. When several sources forward the same change, the
  // calls after the first have no effect.
  audio().setAppPaused(paused);
}

// Registers the settings and the callable actions; voice ids and the paused flag are run-time
// state and stay out.
void AudioSource::describe(ClassBuilder& c) {
  c.field("clip", &AudioSource::clip_);
  c.field("loop", &AudioSource::loop_);
  c.field("mute", &AudioSource::mute_);
  c.field("volume", &AudioSource::volume_);
  c.field("playOnAwake", &AudioSource::playOnAwake_);
  c.method("play", &AudioSource::play);
  c.method("stop", &AudioSource::stop);
  c.method("pause", &AudioSource::pause);
  c.method("unpause", &AudioSource::unpause);
}

}  // namespace engine
