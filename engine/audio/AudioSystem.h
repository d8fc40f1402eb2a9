// The world's sound: the backend (a device, or silence), the clip library, the listener volume
// and every voice that sources have started. Voices run on real time, not scaled game time.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClipRef.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/World.h"

namespace engine {

// A voice as the system hands it out; 0 is none. Never reused, even across backend changes.
using VoiceId = std::uint64_t;

// Sound keeps going at time scale 0: the pause page freezes the game, and stopping the music is
// the game's own choice. Only pausing a voice, or the app going to the background, holds it.
class AudioSystem : public System {
 public:
  // Starts silent, with the sound folders from FLETCH_GENERATED_DIR and FLETCH_CONTENT_DIR.
  explicit AudioSystem(World& world);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Tries the sound device. Without one the game goes on silently, after a single warning.
  bool openDevice();
  // Swaps the backend; voices of the old one end.
  void useBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *backend_; }
  bool silent() const { return backend_->silent(); }

  // Master volume 0..1 over everything; 0 silences music and effects alike.
  void setListenerVolume(float volume);
  float listenerVolume() const { return listener_; }

  // The app went to the background (or came back): every voice holds where it is.
  void setAppPaused(bool paused);
  bool appPaused() const { return appPaused_; }

  ClipLibrary& clips() { return clips_; }
  std::shared_ptr<const AudioClip> clip(std::string_view nameOrId) { return clips_.get(nameOrId); }
  // Loads a scene's clip reference on first use and remembers the result in it.
  const std::shared_ptr<const AudioClip>& resolve(AudioClipRef& ref);

  // ---- voices (sources use these; game code goes through AudioSource) ----
  VoiceId startVoice(const std::shared_ptr<const AudioClip>& clip, bool loop, float gain,
                     Component* owner = nullptr);
  void stopVoice(VoiceId voice);
  void setVoicePaused(VoiceId voice, bool paused);
  void setVoiceGain(VoiceId voice, float gain);
  // Started and not at its end yet (a paused voice counts).
  bool voiceActive(VoiceId voice) const;
  bool voicePaused(VoiceId voice) const;
  // Position in its clip in seconds (wrapped for loops).
  double voiceTime(VoiceId voice) const;
  std::size_t voiceCount() const { return voices_.size(); }

  void beginFrame(World& world) override;

 private:
  struct Voice {
    std::uint64_t backendVoice;
    std::shared_ptr<const AudioClip> clip;
    bool loop;
    bool paused;
    bool owned;
    Ref<Component> owner;
  };
  void applyPause(Voice& v);

  std::unique_ptr<AudioBackend> backend_;
  ClipLibrary clips_;
  std::unordered_map<VoiceId, Voice> voices_;
  VoiceId next_ = 1;
  float listener_ = 1;
  bool appPaused_ = false;
  bool warnedNoDevice_ = false;
};

}  // namespace engine
