// Makes the audio components known to scene files by name.
#pragma once

namespace engine {

// AudioSource.
void registerAudioClasses();

}  // namespace engine
