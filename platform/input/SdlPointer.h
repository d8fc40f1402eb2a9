// SDL mouse (left button), touch (first finger) and back keys as pointer events in drawable
// pixels, origin bottom-left, so the game cannot tell a mouse from a finger.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <glm/vec2.hpp>

#include "engine/input/Pointer.h"

namespace platform {

class SdlPointer {
 public:
  explicit SdlPointer(engine::Pointer& pointer) : pointer_(pointer) {}

  // Window size in SDL's window coordinates (what events report) and drawable size in pixels
  // (larger on high-DPI screens); also sets the pointer's screen size to the drawable size.
  void setSizes(glm::ivec2 window, glm::ivec2 drawable);
  // Reads the sizes from the window now and again whenever it changes size.
  void follow(SDL_Window* window);

  // Feeds one event; true when it was a pointer or back event.
  bool handle(const SDL_Event& event);

 private:
  enum class Owner { None, Mouse, Finger };

  glm::vec2 fromWindow(float x, float y) const;
  void readWindowSizes();

  engine::Pointer& pointer_;
  SDL_Window* window_ = nullptr;  // not owned; only asked for its sizes
  glm::vec2 windowSize_{1280, 720};
  glm::vec2 drawableSize_{1280, 720};
  Owner owner_ = Owner::None;  // who holds the press, so a second device cannot end it
  SDL_FingerID finger_ = 0;
};

}  // namespace platform
