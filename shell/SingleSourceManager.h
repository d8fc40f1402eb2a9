// Base of the managers that play through the one audio source on their own object (the music
// and the looping effect): that source, its volume in percent and its mute.
#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

class SingleSourceManager : public engine::Component {
 public:
  // The source of this object, made on first use.
  engine::AudioSource& source();
  const engine::AudioSource* source() const;

  void SetVolume(float percent);
  bool IsMute() const;
  void IsMute(bool value);
};
