// Keyboard and gamepad focus on the buttons of whatever page is showing: Tab and the d-pad walk
// it, Enter and A activate it, and a ring shows where it is. Nothing is focused until the
// player asks for it, so the first A of a level draws the bow; a press of the pointer, or the
// focused button going away or being covered, drops the focus again.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/World.h"
#include "engine/input/Controls.h"
#include "engine/render/FrameData.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

class FocusRing : public System {
 public:
  static constexpr float kRingWidth = 4.0f;  // reference pixels
  static constexpr glm::vec4 kRingColor{1.0f, 0.85f, 0.2f, 1.0f};

  explicit FocusRing(World& world);

  void beginFrame(World& world) override;

  Clickable* focused() const { return focused_.get(); }
  // The ring around the focused button, in the renderer's canvas coordinates.
  void appendDraw(std::vector<render::UiDraw>& out) const;

 private:
  enum class Step { Next, Previous, Up, Down, Left, Right };
  void move(Step step);

  UiSystem& ui_;
  Controls& controls_;
  Pointer& pointer_;
  Ref<Clickable> focused_;
  PixelRect rect_;  // of the focused button, as last seen
  std::vector<UiSystem::Reachable> reachable_;
};

}  // namespace engine::ui
