// The keyboard's game keys and every game controller (opened as they are plugged in) as the
// engine's controls: arrows aim, Space draws, Enter activates, Tab walks the focus; the left
// stick aims, a trigger or A draws, B is back, Start pauses, the d-pad walks the focus.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include <map>
#include <string>

#include "engine/input/Controls.h"

namespace platform {

class SdlControls {
 public:
  // A trigger pressed past this draws; it must come back below kTriggerOff to let go.
  static constexpr float kTriggerOn = 0.5f;
  static constexpr float kTriggerOff = 0.3f;

  explicit SdlControls(engine::Controls& controls) : controls_(controls) {}
  ~SdlControls();
  SdlControls(const SdlControls&) = delete;
  SdlControls& operator=(const SdlControls&) = delete;

  // Starts SDL's game controller support and opens the controllers already plugged in. False
  // (with SDL's reason logged) when there is none to be had; the keyboard works either way.
  bool openControllers();

  // Feeds one event; true when it was one of ours. Keys are left alone while `typing`.
  bool handle(const SDL_Event& event, bool typing);

  std::size_t controllersOpen() const { return controllers_.size(); }

 private:
  void add(int deviceIndex);
  void remove(SDL_JoystickID id);
  void key(SDL_Keycode key, SDL_Keymod mod, bool down);
  void button(std::uint8_t button, bool down);
  void axis(std::uint8_t axis, std::int16_t value);
  void stick();
  void setTrigger(bool on);

  engine::Controls& controls_;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  bool initialised_ = false;
  glm::vec2 stick_{0.0f};
  glm::vec2 pushedStick_{0.0f};  // what the controls were last told
  float triggers_[2] = {0.0f, 0.0f};
  bool triggerDraws_ = false;
  bool tabShifted_ = false;  // the Tab press went back, so its release must too
};

}  // namespace platform
