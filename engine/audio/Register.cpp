// The class names scene files use for the audio components.
#include "engine/audio/Register.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"

namespace engine {

void registerAudioClasses() {
  ClassRegistry::instance().add<AudioSource>("AudioSource");
}

}  // namespace engine
