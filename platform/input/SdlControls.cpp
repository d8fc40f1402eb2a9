// SDL keys and controller events into controls. A controller unplugged mid-draw lets go of
// everything it held, so the bow never stays drawn by a device that is gone.
#include "platform/input/SdlControls.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <glm/common.hpp>

#include "engine/log/Log.h"

namespace platform {

using engine::Control;

// Pads are closed before the subsystem that owns them shuts down. SDL counts subsystem starts, so
// the quit runs only if this object's own start succeeded.
SdlControls::~SdlControls() {
  for (auto& [id, pad] : controllers_) SDL_GameControllerClose(pad);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// A failed start leaves initialised_ false, so a later call tries again. After a success, a
// further call only rescans, and add() skips pads that are already open.
bool SdlControls::openControllers() {
  if (!initialised_) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      engine::log::warning(std::string("gamepads: not available (") + SDL_GetError() + ")");
      return false;
    }
    initialised_ = true;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) add(i);
  return true;
}

// Takes SDL's device index, which shifts as devices come and go, and stores the pad under its
// instance id, which stays the same while it is connected and is what later events carry. SDL may
// also announce a pad that the scan in openControllers() has opened; the id check keeps it from
// being opened twice.
void SdlControls::add(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (controllers_.contains(id)) return;
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    engine::log::warning(std::string("gamepad: cannot open (") + SDL_GetError() + ")");
    return;
  }
  controllers_[id] = pad;
  const char* name = SDL_GameControllerName(pad);
  engine::log::info(std::string("gamepad connected: ") + (name ? name : "unnamed"));
}

void SdlControls::remove(SDL_JoystickID id) {
  auto it = controllers_.find(id);
  if (it == controllers_.end()) return;
  SDL_GameControllerClose(it->second);
  controllers_.erase(it);
  engine::log::info("gamepad disconnected");
  if (!controllers_.empty()) return;
  // The last pad is gone: nothing it held stays held.
  for (Control c : {Control::Primary, Control::NavUp, Control::NavDown, Control::NavLeft,
                    Control::NavRight, Control::Pause, Control::Back})
    if (controls_.held(c)) controls_.push(c, false);
  // The stick and triggers go through their own functions so that pushedStick_ and triggerDraws_
  // stay in step with what the controls were told. If no trigger was drawing, setTrigger(false)
  // pushes nothing, so a draw held with Space goes on.
  stick_ = {};
  stick();
  triggers_[0] = triggers_[1] = 0.0f;
  setTrigger(false);
}

void SdlControls::key(SDL_Keycode k, SDL_Keymod mod, bool down) {
  switch (k) {
    case SDLK_LEFT:
      controls_.push(Control::AimLeft, down);
      break;
    case SDLK_RIGHT:
      controls_.push(Control::AimRight, down);
      break;
    case SDLK_UP:
      controls_.push(Control::AimUp, down);
      break;
    case SDLK_DOWN:
      controls_.push(Control::AimDown, down);
      break;
    case SDLK_SPACE:
      controls_.push(Control::Draw, down);
      break;
    // Only the press is dropped under Alt. A release always passes, or Enter pressed first and Alt
    // added later would leave Activate held.
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // Alt+Enter is the window's (fullscreen), not the page's.
      if (!(mod & KMOD_ALT) || !down) controls_.push(Control::Activate, down);
      break;
    case SDLK_TAB:
      if (down) tabShifted_ = (mod & KMOD_SHIFT) != 0;
      controls_.push(tabShifted_ ? Control::FocusPrev : Control::FocusNext, down);
      break;
    default:
      break;
  }
}

void SdlControls::button(std::uint8_t b, bool down) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      controls_.push(Control::Primary, down);
      break;
    case SDL_CONTROLLER_BUTTON_B:
      controls_.push(Control::Back, down);
      break;
    case SDL_CONTROLLER_BUTTON_START:
      controls_.push(Control::Pause, down);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      controls_.push(Control::NavUp, down);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      controls_.push(Control::NavDown, down);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      controls_.push(Control::NavLeft, down);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      controls_.push(Control::NavRight, down);
      break;
    default:
      break;
  }
}

void SdlControls::stick() {
  // A resting stick trembles: steps of 1/128 and no news when nothing changed keep a
  // recording to what the player did.
  const glm::vec2 v = glm::round(stick_ * 128.0f) / 128.0f;
  // Exact comparison works because both sides are rounded to the same steps: 0.003 * 128 = 0.384
  // rounds to 0, so a stick at rest pushes nothing.
  if (v == pushedStick_) return;
  pushedStick_ = v;
  controls_.pushStick(v);
}

void SdlControls::setTrigger(bool on) {
  if (on == triggerDraws_) return;
  triggerDraws_ = on;
  controls_.push(Control::Draw, on);
}

void SdlControls::axis(std::uint8_t a, std::int16_t value) {
  // The range is lopsided: -32768 / 32767 falls just below -1, so it is clamped.
  const float v = std::max(-1.0f, static_cast<float>(value) / 32767.0f);
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      stick_.x = v;
      stick();
      break;
    case SDL_CONTROLLER_AXIS_LEFTY:
      stick_.y = -v;  // SDL's y grows downwards; the game's upwards
      stick();
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
      triggers_[a == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1] = v;
      // The further pressed trigger decides. With left at 0.6 and right at 0.4, letting go of left
      // leaves 0.4, still above kTriggerOff, so the draw holds; a lone trigger wavering between
      // 0.3 and 0.5 changes nothing either.
      const float most = std::max(triggers_[0], triggers_[1]);
      if (!triggerDraws_ && most >= kTriggerOn) setTrigger(true);
      if (triggerDraws_ && most <= kTriggerOff) setTrigger(false);
      break;
    }
    default:
      break;
  }
}

bool SdlControls::handle(const SDL_Event& e, bool typing) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (typing || e.key.repeat) return false;
      key(e.key.keysym.sym, static_cast<SDL_Keymod>(e.key.keysym.mod), e.type == SDL_KEYDOWN);
      return true;
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index, but in the removal event below it is an instance id.
      // Before openControllers() has succeeded the event is ignored; its scan finds the pad later.
      if (initialised_) add(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      remove(e.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (!controllers_.contains(e.cbutton.which)) return false;
      button(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (!controllers_.contains(e.caxis.which)) return false;
      axis(e.caxis.axis, e.caxis.value);
      return true;
    default:
      return false;
  }
}

}  // namespace platform
