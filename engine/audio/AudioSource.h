// A sound emitter on a scene object: one clip it plays (looping or not), any number of one-shots
// over it, and its own volume and mute. Disabling or destroying the object silences it.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClipRef.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
 public:
  const AudioClipRef& clip() const { return clip_; }
  // Changing the clip stops what the source was playing as its own clip.
  void setClip(AudioClipRef clip);
  // Read at the next play().
  bool loop() const { return loop_; }
  void setLoop(bool loop) { loop_ = loop; }
  // A muted source keeps playing (and keeps time) without being heard.
  bool mute() const { return mute_; }
  void setMute(bool mute);
  float volume() const { return volume_; }
  void setVolume(float volume);
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool on) { playOnAwake_ = on; }

  // Plays the source's clip from the start; after pause() it carries on where it was instead.
  void play();
  // Plays a clip once over whatever is playing, at volume × volumeScale; the source's own clip
  // is left as it is.
  void playOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale = 1.0f);
  void playOneShot(AudioClipRef& clip, float volumeScale = 1.0f);
  void stop();  // the clip and every one-shot
  void pause();
  void unpause();

  // True while the clip or a one-shot is sounding; false when paused or stopped.
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  // Seconds into the source's own clip (0 when it is not playing it).
  double time() const;

  static void describe(ClassBuilder& c);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onAppPause(bool paused) override;

 private:
  struct OneShot {
    VoiceId voice;
    float scale;
  };
  AudioSystem& audio() const;
  float gain(float scale) const { return mute_ ? 0.0f : volume_ * scale; }
  void applyGain();
  bool canPlay(std::string_view what) const;

  AudioClipRef clip_;
  bool loop_ = false;
  bool mute_ = false;
  float volume_ = 1.0f;
  bool playOnAwake_ = false;

  VoiceId main_ = 0;
  std::shared_ptr<const AudioClip> mainClip_;  // what main_ is playing
  std::vector<OneShot> oneShots_;
  bool paused_ = false;
};

}  // namespace engine
