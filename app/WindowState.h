// How the player left the window: its size and whether it was fullscreen, kept in
// $XDG_CONFIG_HOME/fletch/window.json (beside the settings file) for the next start. Settings
// that name graphics.windowSize or graphics.fullscreen win over it.
#pragma once

#include <filesystem>
#include <optional>

namespace app {

struct WindowState {
  int width = 0;  // window coordinates; 0: never resized
  int height = 0;
  bool fullscreen = false;
  bool sizeChanged = false;  // this run, by the player
};

// Where the state is kept; nothing when no config folder is known.
std::optional<std::filesystem::path> windowStateFile();
// A missing file is the default state; a broken one is warned about and left as it is.
WindowState loadWindowState(const std::optional<std::filesystem::path>& file = windowStateFile());
// Through a temporary file and a rename, so a crash never leaves half a file.
bool saveWindowState(const WindowState& state,
                     const std::optional<std::filesystem::path>& file = windowStateFile());

}  // namespace app
