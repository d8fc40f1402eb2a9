// A pointer run read from a JSON script (`--script pointer.json`), so headless runs and
// scenario tests press, drag and release exactly as a player would, frame by frame.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/input/Pointer.h"

namespace engine {

// The script is a list of steps (or {"steps": [...]}), in frame order:
//   {"frame": 10, "action": "press", "at": [640, 200]}
//   {"frame": 11, "action": "drag", "to": [700, 260], "frames": 6}
//   {"frame": 17, "action": "hold", "frames": 14}
//   {"frame": 31, "action": "release"}
//   {"frame": 40, "action": "tap", "at": [100, 650]}
//   {"frame": 50, "action": "move", "to": [10, 10]}
//   {"frame": 60, "action": "back"}
// Frame 1 is the first frame stepped after the script is attached. Positions are pixels of
// the 1280x720 reference screen, origin bottom-left, scaled to the actual screen when sent;
// the pointer starts at the centre. Actions:
//   press [at]             goes down (the pointer must be up)
//   release [at]           goes up (the pointer must be down)
//   move to                moves, down or up
//   drag to [from] [frames=1]   at the step's frame the pointer is down at `from` (pressing
//                          there if it was up), then it moves in equal steps and reaches `to`
//                          `frames` frames later; it stays down
//   hold frames [at]       stays down, still, for `frames` frames (pressing first if it was up)
//   tap [at]               down and up at once; the game sees the release one frame later
//   back                   the back key
// A drag or hold of N frames ends N frames after it starts; the next step may not start
// earlier.
class ScriptedPointer : public PointerSource {
 public:
  // A script longer than this is a mistake or an attack, not a test: about 19 days of frames,
  // and events enough for hours of dragging.
  static constexpr std::int64_t kMaxFrame = 100'000'000;
  static constexpr std::size_t kMaxEvents = 1'000'000;
  static constexpr std::size_t kMaxFileBytes = 8u << 20;

  struct Loaded {
    std::unique_ptr<ScriptedPointer> script;  // null on error
    std::string error;                        // "<file>: step 3 (drag): ..."
  };
  static Loaded fromFile(const std::string& path);
  // `sourceName` names the script in error messages.
  static Loaded fromJson(const nlohmann::json& doc, const std::string& sourceName);

  void poll(std::int64_t frame, Pointer& pointer) override;

  // The script frame of the last event, and whether it has been sent.
  std::int64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }
  bool finished() const { return next_ >= events_.size(); }

  struct Event {
    std::int64_t frame;  // script frame, from 1
    PointerEvent::Kind kind;
    glm::vec2 reference;  // position on the reference screen
  };
  const std::vector<Event>& events() const { return events_; }

 private:
  std::vector<Event> events_;
  std::size_t next_ = 0;
  std::int64_t base_ = -1;  // world frame just before script frame 1
};

}  // namespace engine
