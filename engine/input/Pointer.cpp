// Settling queued pointer events into the state of one frame.
#include "engine/input/Pointer.h"

#include "engine/input/InputEvent.h"
#include "engine/log/Log.h"

namespace engine {

Pointer::Pointer(World&) {}

void Pointer::addSource(std::unique_ptr<PointerSource> source) {
  if (source) sources_.push_back(std::move(source));
}

void Pointer::push(const PointerEvent& event) {
  InputEvent e;
  e.kind = InputEvent::Kind::Pointer;
  e.pointer = event;
  recordInput(e);
  queue_.push_back(event);
}

void Pointer::setScreenSize(glm::vec2 pixels) {
  if (!(pixels.x > 0 && pixels.y > 0)) {
    log::warning("Pointer: ignoring screen size " + std::to_string(pixels.x) + "x" +
                 std::to_string(pixels.y));
    return;
  }
  screenSize_ = pixels;
}

void Pointer::beginFrame(World& world) {
  for (auto& s : sources_) s->poll(world.time().frameCount, *this);
  settledThrough_ = world.time().frameCount;

  // A taken press stays taken through the frame of its release.
  if (!held_) taken_ = false;
  down_ = up_ = back_ = false;
  while (!queue_.empty()) {
    const PointerEvent& e = queue_.front();
    switch (e.kind) {
      case PointerEvent::Kind::Down:
        if (held_) {
          // A second press without a release (a source that lost an up): keep the one press.
          position_ = e.position;
          break;
        }
        if (down_ || up_) return;  // this frame already has its transition
        held_ = down_ = true;
        position_ = e.position;
        break;
      case PointerEvent::Kind::Up:
        if (!held_) break;
        if (down_ || up_) return;
        held_ = false;
        up_ = true;
        position_ = e.position;
        break;
      case PointerEvent::Kind::Move:
        position_ = e.position;
        break;
      case PointerEvent::Kind::Back:
        if (back_) return;
        back_ = true;
        break;
    }
    queue_.pop_front();
  }
}

}  // namespace engine
