// Where a target the bot watches will be some frames from now, learnt only from where it has
// been: still, steady (a vehicle), repeating (a sway, a slider with stops) or none of these.
#pragma once

#include <cstdint>
#include <deque>
#include <glm/vec3.hpp>

namespace app {

class AutoplayForecast {
 public:
  // One sighting per frame, in frame order.
  void observe(const glm::vec3& position);

  glm::vec3 now() const { return seen_.empty() ? glm::vec3(0.0f) : seen_.front(); }
  glm::vec3 at(int framesAhead) const;
  // A guess `framesAhead` out is safe: the target stands still, repeats a motion seen whole, or
  // has kept one velocity for longer than that.
  bool sure(int framesAhead) const;
  bool moving() const;
  std::size_t sightings() const { return seen_.size(); }
  int period() const { return period_; }

 private:
  void findPeriod();
  bool repeatsWith(int lag) const;
  int steadyFrames() const;  // how long the velocity has stayed the same

  std::deque<glm::vec3> seen_;  // newest first
  int period_ = 0;              // frames of a repeating motion; 0 while none is known
  int sinceSearch_ = 0;
  bool everMoved_ = false;  // a standing target that never moved stays where it is
  bool changed_ = false;    // its velocity changed once: it turns, stops or sways
};

}  // namespace app
