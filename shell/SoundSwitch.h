// The one sound switch of the game: the listener's global volume, shared by the settings page
// and the pause page, never stored (every start begins with sound on).
#pragma once

#include <string>

namespace engine {
class World;
}

namespace shell {

// "Sound on" while the global volume is not 0, else "Sound off".
std::string soundLabel(const engine::World& world);
// Flips the global volume between 0 and 1 and returns the new label.
std::string toggleSound(engine::World& world);

}  // namespace shell

namespace shell {
// The click of the menu-side buttons (MenuSounds.Button on the scene's clip table).
void menuClick(engine::World& world);
}  // namespace shell
