// Keys and gamepad buttons by what they mean (see Control), settled once per frame. The bow
// needs no code of its own for them: a draw becomes a press of the primary pointer in the
// middle of the screen, the arrows or the stick drag it, and letting go releases it. So a
// draw over a page or an ad is taken by the UI exactly as a finger's would be.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/InputEvent.h"
#include "engine/input/Pointer.h"

namespace engine {

class Controls : public System {
 public:
  // Reference pixels (of the 720-high screen) the drag moves per frame at full deflection.
  static constexpr float kAimSpeed = 9.0f;
  // A stick pushed less than this far is at rest: worn sticks never quite centre.
  static constexpr float kStickDeadZone = 0.2f;

  explicit Controls(World& world);

  // ---- what sources write (each also goes to the input recorder) ----
  void push(Control control, bool down);
  // The aiming stick, each axis -1..1 with up positive.
  void pushStick(glm::vec2 value);

  // ---- what the game reads, for the frame the pointer settled ----
  bool pressed(Control control) const { return pressed_[index(control)]; }
  bool held(Control control) const { return held_[index(control)]; }
  // Arrows and stick together, each axis -1..1.
  glm::vec2 aim() const;
  bool drawing() const { return drawing_; }
  // The focused button is to be activated this frame (Enter, or A while a button is focused).
  bool activatePressed() const { return activate_; }

  // Asked when A goes down: true sends it to the focused button instead of the bow.
  void setPrimaryActivates(std::function<bool()> ask) { primaryActivates_ = std::move(ask); }
  // Off while a recording is played back: the pointer events a draw makes are in the
  // recording already, so making them again would press twice.
  void setDerivesPointer(bool on) { derivesPointer_ = on; }

 private:
  class Feed;
  static std::size_t index(Control c) { return static_cast<std::size_t>(c); }
  // Runs in the pointer's settling, before it reads its queue.
  void settle(Pointer& pointer);
  void emit(Pointer& pointer, PointerEvent::Kind kind);

  struct Queued {
    bool stick = false;
    Control control = Control::Draw;
    bool down = false;
    glm::vec2 value{0.0f};
  };
  std::vector<Queued> queue_;
  std::array<bool, kControlCount> held_{};
  std::array<bool, kControlCount> pressed_{};
  glm::vec2 stick_{0.0f};
  bool drawing_ = false;
  bool primaryDraws_ = false;  // A started the draw under way
  bool activate_ = false;
  glm::vec2 cursor_{0.0f};  // where the draw's pointer is, screen pixels
  bool derivesPointer_ = true;
  std::function<bool()> primaryActivates_;
};

}  // namespace engine
