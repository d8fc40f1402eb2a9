// The primary pointer (left mouse button or first finger) as the game sees it in one frame:
// went down, went up, held, position in screen pixels with the origin at the bottom-left.
#pragma once

#include <cstdint>
#include <deque>
#include <glm/vec2.hpp>
#include <memory>
#include <vector>

#include "engine/core/World.h"

namespace engine {

class Pointer;

struct PointerEvent {
  enum class Kind { Down, Move, Up, Back };
  Kind kind = Kind::Move;
  glm::vec2 position{0.0f};  // screen pixels, origin bottom-left; unused for Back
};

// Something that feeds pointer events once per frame, just before they are applied
// (a scripted run). Live sources such as SDL push between frames instead.
class PointerSource {
 public:
  virtual ~PointerSource() = default;
  // `frame` is the world's frame count of the frame about to run.
  virtual void poll(std::int64_t frame, Pointer& pointer) = 0;
};

// Events are queued by sources and settled in beginFrame, before any component reads them.
// Each frame shows at most one press, one release and one back press: a later one of the same
// frame waits for the next frame, together with everything queued after it. So a down and up
// that arrive between the same two frames (a quick tap) read as down() in one frame and up()
// in the next, and are never lost.
class Pointer : public System {
 public:
  // Scripts and layouts are written for this screen; positions scale from it.
  static constexpr glm::vec2 kReferenceSize{1280.0f, 720.0f};

  explicit Pointer(World& world);

  void beginFrame(World& world) override;

  // ---- what the game reads ----
  bool down() const { return down_; }
  bool up() const { return up_; }
  bool held() const { return held_; }
  glm::vec2 position() const { return position_; }
  bool backPressed() const { return back_; }
  // The press under way (or ended this frame) landed on the UI: a button, a covering page, an
  // ad. The bow and the map leave such presses alone, from the down frame to the up frame.
  bool taken() const { return taken_; }
  // Called by the UI in the down frame, before any component reads the pointer.
  void take() {
    if (held_) taken_ = true;
  }

  // ---- what sources write ----
  // Every event pushed is also shown to the input recorder, if one is installed.
  void push(const PointerEvent& event);
  void pushDown(glm::vec2 pixels) { push({PointerEvent::Kind::Down, pixels}); }
  void pushMove(glm::vec2 pixels) { push({PointerEvent::Kind::Move, pixels}); }
  void pushUp(glm::vec2 pixels) { push({PointerEvent::Kind::Up, pixels}); }
  void pushBack() { push({PointerEvent::Kind::Back, {}}); }
  std::size_t pendingEvents() const { return queue_.size(); }
  void addSource(std::unique_ptr<PointerSource> source);
  // The world frame whose settling ran last (0 before the first): an event pushed now is
  // first seen by frame settledThrough() + 1.
  std::int64_t settledThrough() const { return settledThrough_; }

  // The screen in pixels (the drawable size of the window); 1280x720 headless.
  void setScreenSize(glm::vec2 pixels);
  glm::vec2 screenSize() const { return screenSize_; }
  // A point of the 1280x720 reference screen in pixels of the actual screen.
  glm::vec2 fromReference(glm::vec2 reference) const {
    return reference * (screenSize_ / kReferenceSize);
  }

 private:
  std::deque<PointerEvent> queue_;
  std::vector<std::unique_ptr<PointerSource>> sources_;
  glm::vec2 screenSize_ = kReferenceSize;
  std::int64_t settledThrough_ = 0;
  glm::vec2 position_{0.0f};
  bool down_ = false;
  bool up_ = false;
  bool held_ = false;
  bool back_ = false;
  bool taken_ = false;
};

}  // namespace engine
