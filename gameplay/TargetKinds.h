// What each kind of target does when the arrow strikes it, keyed by the tag of its kind group:
// the one table the arrow (at contact) and the level (when it counts the hit) both read.
#pragma once

#include <string_view>

#include "engine/core/Reflect.h"
#include "engine/log/Log.h"
#include "shell/SoundIds.h"

class UIManager;

namespace TargetKinds {

// What the level does with the kind group once the hit is counted.
enum class Effect {
  None,         // the target object goes, nothing else
  Burst,        // target object and kind group go (they burst already at contact)
  Float,        // the balloon floats away
  FloatOnLast,  // a hit counter; the balloon floats away on its last hit
  StopOnLast,   // a hit counter; the vehicle counts as destroyed on its last hit
};

struct Kind {
  std::string_view tag;
  Effect effect;
  // When the level counts the hit.
  std::string_view hitLog;
  engine::log::Level hitLevel;
  std::string_view counter;  // class of the component carrying targerHitCount
  // At contact, for the kinds that burst then: the burst effect and its sound.
  std::string_view burstLog;
  engine::log::Level burstLevel;
  engine::Template UIManager::*burstEffect;
  InGameSounds burstSound;

  bool burstsAtContact() const { return effect == Effect::Burst; }
};

// The kind of that tag; any other tag (boards included) is a plain target.
const Kind& of(std::string_view tag);

}  // namespace TargetKinds
