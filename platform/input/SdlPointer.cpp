// SDL event translation for the primary pointer.
#include "platform/input/SdlPointer.h"

#include <SDL2/SDL_touch.h>

namespace platform {

// Translates SDL mouse, finger, key and window events into calls on the shared engine::Pointer.
// handle converts each position with fromWindow, which relies on the two sizes stored by setSizes,
// and follow keeps those sizes current through readWindowSizes. owner_ ties a press to the device
// that began it, and finger_ to the one finger, until the matching release.
void SdlPointer::setSizes(glm::ivec2 window, glm::ivec2 drawable) {
  // Sizes of zero or less are ignored and the last good ones kept, as fromWindow divides by the
  // window size.
  if (window.x <= 0 || window.y <= 0 || drawable.x <= 0 || drawable.y <= 0) return;
  windowSize_ = window;
  drawableSize_ = drawable;
  pointer_.setScreenSize(drawableSize_);
}

void SdlPointer::follow(SDL_Window* window) {
  window_ = window;
  readWindowSizes();
}

void SdlPointer::readWindowSizes() {
  if (!window_) return;
  glm::ivec2 win, px;
  SDL_GetWindowSize(window_, &win.x, &win.y);
  SDL_GL_GetDrawableSize(window_, &px.x, &px.y);
  setSizes(win, px);
}

glm::vec2 SdlPointer::fromWindow(float x, float y) const {
  // SDL's y grows downwards, so it is flipped after scaling. With a 1280x720 window and a
  // 2560x1440 drawable, (100, 50) becomes (200, 1340).
  const glm::vec2 scale = drawableSize_ / windowSize_;
  return {x * scale.x, drawableSize_.y - y * scale.y};
}

bool SdlPointer::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches also arrive as made-up mouse events; the finger events below carry them.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      const glm::vec2 p =
          fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        if (owner_ != Owner::None) return true;
        owner_ = Owner::Mouse;
        pointer_.pushDown(p);
      } else {
        // The release of a press that was never passed on is swallowed, so pushUp always follows
        // this device's own pushDown.
        if (owner_ != Owner::Mouse) return true;
        owner_ = Owner::None;
        pointer_.pushUp(p);
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      // Motion with no button held still goes through; only a finger's press blocks it.
      if (owner_ == Owner::Finger) return true;
      pointer_.pushMove(fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;  // made up from the mouse
      // SDL reports finger positions as fractions of the window, so they are scaled to window
      // coordinates first: 0.5 across 1280 is 640.
      const glm::vec2 p = fromWindow(e.tfinger.x * windowSize_.x, e.tfinger.y * windowSize_.y);
      if (e.type == SDL_FINGERDOWN) {
        if (owner_ != Owner::None) return true;  // only the first finger counts
        owner_ = Owner::Finger;
        finger_ = e.tfinger.fingerId;
        pointer_.pushDown(p);
        return true;
      }
      if (owner_ != Owner::Finger || e.tfinger.fingerId != finger_) return true;
      if (e.type == SDL_FINGERUP) {
        owner_ = Owner::None;
        pointer_.pushUp(p);
      } else {
        pointer_.pushMove(p);
      }
      return true;
    }
    case SDL_KEYDOWN:
      if (e.key.repeat) return false;
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
        pointer_.pushBack();
        return true;
      }
      return false;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) readWindowSizes();
      return false;
    default:
      return false;
  }
}

}  // namespace platform
