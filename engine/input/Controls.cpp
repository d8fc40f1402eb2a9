// Settling keys and buttons, and the pointer drag a draw makes.
#include "engine/input/Controls.h"

#include <algorithm>
#include <cmath>

namespace engine {

class Controls::Feed : public PointerSource {
 public:
  explicit Feed(Controls& controls) : controls_(controls) {}
  void poll(std::int64_t, Pointer& pointer) override { controls_.settle(pointer); }

 private:
  Controls& controls_;
};

Controls::Controls(World& world) {
  // The pointer owns the feed and both live as long as the world's systems.
  world.system<Pointer>().addSource(std::make_unique<Feed>(*this));
}

void Controls::push(Control control, bool down) {
  if (index(control) >= held_.size()) return;
  InputEvent e;
  e.kind = InputEvent::Kind::Control;
  e.control = control;
  e.down = down;
  recordInput(e);
  queue_.push_back({false, control, down, {}});
}

void Controls::pushStick(glm::vec2 value) {
  if (!std::isfinite(value.x) || !std::isfinite(value.y)) return;
  value = glm::clamp(value, glm::vec2(-1.0f), glm::vec2(1.0f));
  InputEvent e;
  e.kind = InputEvent::Kind::Stick;
  e.value = value;
  recordInput(e);
  queue_.push_back({true, Control::Draw, false, value});
}

glm::vec2 Controls::aim() const {
  glm::vec2 a = stick_;
  if (std::abs(a.x) < kStickDeadZone) a.x = 0.0f;
  if (std::abs(a.y) < kStickDeadZone) a.y = 0.0f;
  a.x += (held(Control::AimRight) ? 1.0f : 0.0f) - (held(Control::AimLeft) ? 1.0f : 0.0f);
  a.y += (held(Control::AimUp) ? 1.0f : 0.0f) - (held(Control::AimDown) ? 1.0f : 0.0f);
  return glm::clamp(a, glm::vec2(-1.0f), glm::vec2(1.0f));
}

void Controls::emit(Pointer& pointer, PointerEvent::Kind kind) {
  if (derivesPointer_) pointer.push({kind, cursor_});
}

void Controls::settle(Pointer& pointer) {
  pressed_.fill(false);
  activate_ = false;
  bool drawWanted = drawing_;
  for (const Queued& q : queue_) {
    if (q.stick) {
      stick_ = q.value;
      continue;
    }
    const std::size_t i = index(q.control);
    if (q.down && !held_[i]) pressed_[i] = true;
    held_[i] = q.down;
    if (q.control == Control::Primary && q.down && drawWanted) {
      primaryDraws_ = true;  // A joins the draw under way and holds it too
    } else if (q.control == Control::Primary && q.down) {
      if (primaryActivates_ && primaryActivates_()) {
        activate_ = true;
      } else {
        primaryDraws_ = true;
        drawWanted = true;
      }
    }
    if (q.control == Control::Activate && q.down) activate_ = true;
    if (q.control == Control::Draw && q.down) drawWanted = true;
    if (q.control == Control::Back && q.down && derivesPointer_) pointer.pushBack();
    // A draw ends when the last control holding it lets go.
    if (!q.down && (q.control == Control::Draw || q.control == Control::Primary)) {
      if (q.control == Control::Primary) primaryDraws_ = false;
      if (!held(Control::Draw) && !primaryDraws_) drawWanted = false;
    }
    // Within one frame a draw may start and end: the pointer shows each in turn.
    if (drawWanted != drawing_) {
      if (drawWanted) {
        // A finger or the mouse already holds the pointer: the draw waits for its own press.
        if (pointer.held()) {
          drawWanted = false;
          primaryDraws_ = false;
          continue;
        }
        cursor_ = pointer.screenSize() * 0.5f;
        emit(pointer, PointerEvent::Kind::Down);
      } else {
        emit(pointer, PointerEvent::Kind::Up);
      }
      drawing_ = drawWanted;
    }
  }
  queue_.clear();
  if (!drawing_) return;
  const glm::vec2 a = aim();
  if (a == glm::vec2(0.0f)) return;
  const glm::vec2 screen = pointer.screenSize();
  const float scale = screen.y / Pointer::kReferenceSize.y;
  cursor_ = glm::clamp(cursor_ + a * (kAimSpeed * scale), glm::vec2(0.0f), screen);
  emit(pointer, PointerEvent::Kind::Move);
}

}  // namespace engine
