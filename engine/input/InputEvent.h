// Everything the game reads from the player and the device, as one kind of event: what a
// recording keeps, frame by frame, so a session can be played again exactly.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <string>

#include "engine/input/Pointer.h"

namespace engine {

// Buttons and keys by what they mean to the game, so a key and a gamepad button that do the
// same thing are one control.
enum class Control : std::uint8_t {
  AimLeft,
  AimRight,
  AimUp,
  AimDown,
  Draw,       // held: the bow draws; let go: it looses
  Primary,    // the gamepad's A: the focused button when there is one, else the draw
  Activate,   // the focused button
  FocusNext,  // Tab
  FocusPrev,  // Shift+Tab
  NavUp,      // d-pad
  NavDown,
  NavLeft,
  NavRight,
  Pause,  // the gamepad's Start
  Back,   // the gamepad's B (the keyboard's Escape arrives as a pointer back)
};
inline constexpr int kControlCount = static_cast<int>(Control::Back) + 1;

struct InputEvent {
  enum class Kind : std::uint8_t {
    Pointer,    // `pointer`
    Control,    // `control` went down (`down`) or up
    Stick,      // the aiming stick moved to `value` (each axis -1..1, up positive)
    Text,       // `text` typed into the focused field
    Backspace,  // in the focused field
    Enter,      // in the focused field
    Focus,      // the window gained (`down`) or lost the player's focus
    Screen,     // the screen is now `value` pixels
  };
  Kind kind = Kind::Pointer;
  PointerEvent pointer;
  Control control = Control::Draw;
  bool down = false;
  glm::vec2 value{0.0f};
  std::string text;
};

// Sees every input as it enters the engine. At most one is installed (a recording).
class InputRecorder {
 public:
  virtual ~InputRecorder() = default;
  virtual void record(const InputEvent& event) = 0;
};

// Installs (or with null removes) the recorder inputs are reported to.
void setInputRecorder(InputRecorder* recorder);
InputRecorder* inputRecorder();

inline void recordInput(const InputEvent& event) {
  if (InputRecorder* r = inputRecorder()) r->record(event);
}

}  // namespace engine
