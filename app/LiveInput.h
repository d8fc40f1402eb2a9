// The window's and the device's events, as the game host's inputs: mouse, touch and back keys
// (the pointer), game keys and controllers (the controls), typing into a field, the window's
// focus and size. Window actions that are not the game's (fullscreen) stay with the window.
#pragma once

#include <SDL2/SDL.h>

#include "platform/input/SdlControls.h"
#include "platform/input/SdlPointer.h"

namespace app {

class GameHost;

class LiveInput {
 public:
  // `window` may be null (tests without one): sizes then stay as the host has them.
  LiveInput(GameHost& host, SDL_Window* window);

  // Feeds one event; true when the game took it.
  bool handle(const SDL_Event& event);
  platform::SdlControls& controls() { return controls_; }
  // Tells the host the window's drawable size now.
  void sendScreenSize();

 private:
  void focus(bool gained);

  GameHost& host_;
  SDL_Window* window_;
  platform::SdlPointer pointer_;
  platform::SdlControls controls_;
};

}  // namespace app
