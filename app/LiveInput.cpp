// SDL events to host inputs. The window losing focus counts as the game going to the
// background, as minimising it does.
#include "app/LiveInput.h"

#include "app/GameHost.h"
#include "engine/input/Controls.h"
#include "engine/ui/UiSystem.h"

namespace app {

// Turns SDL events into engine::InputEvent values and passes them to the host through deliver().
// handle() deals with window, app lifecycle and text events itself; what it does not claim goes to
// the pointer and then to the controls. Both are bound here to systems of the host's world, so the
// host must outlive this object.
LiveInput::LiveInput(GameHost& host, SDL_Window* window)
    : host_(host),
      window_(window),
      pointer_(host.world().system<engine::Pointer>()),
      controls_(host.world().system<engine::Controls>()) {
  if (window_) pointer_.follow(window_);
}

void LiveInput::sendScreenSize() {
  if (!window_) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // A size of zero is not sent, so the host keeps the last one it was given.
  if (w <= 0 || h <= 0) return;
  engine::InputEvent e;
  e.kind = engine::InputEvent::Kind::Screen;
  e.value = {float(w), float(h)};
  host_.deliver(e);
}

void LiveInput::focus(bool gained) {
  engine::InputEvent e;
  e.kind = engine::InputEvent::Kind::Focus;
  e.down = gained;
  host_.deliver(e);
}

bool LiveInput::handle(const SDL_Event& ev) {
  auto& ui = host_.world().system<engine::ui::UiSystem>();
  const bool typing = ui.wantsTextInput();
  switch (ev.type) {
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          pointer_.handle(ev);  // its own idea of the window's sizes, for event positions
          sendScreenSize();
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        // Minimising can raise both events, so the host may hear the same focus state twice in a
        // row.
        case SDL_WINDOWEVENT_MINIMIZED:
          focus(false);
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          focus(true);
          return true;
        default:
          return false;
      }
    case SDL_APP_WILLENTERBACKGROUND:
      focus(false);
      return true;
    case SDL_APP_DIDENTERFOREGROUND:
      focus(true);
      return true;
    case SDL_TEXTINPUT:
      if (typing) {
        engine::InputEvent e;
        e.kind = engine::InputEvent::Kind::Text;
        e.text = ev.text.text;
        host_.deliver(e);
      }
      // Claimed even when no field wants text, so the pointer and the controls never see it.
      return true;
    case SDL_KEYDOWN:
      // Other keys pressed while typing go on to the pointer and the controls.
      if (typing && (ev.key.keysym.sym == SDLK_BACKSPACE || ev.key.keysym.sym == SDLK_RETURN)) {
        engine::InputEvent e;
        e.kind = ev.key.keysym.sym == SDLK_RETURN ? engine::InputEvent::Kind::Enter
                                                  : engine::InputEvent::Kind::Backspace;
        host_.deliver(e);
        return true;
      }
      break;
    default:
      break;
  }
  // The pointer comes first: what it claims does not reach the controls.
  if (pointer_.handle(ev)) return true;
  return controls_.handle(ev, typing);
}

}  // namespace app
