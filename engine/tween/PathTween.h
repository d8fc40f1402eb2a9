// Path tweens: an object follows a linear or curved path through points, as a whole or one part
// between two waypoints at a time, with orientation along the path and locked axes.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/tween/Easing.h"
#include "engine/tween/Path.h"
#include "engine/tween/Tween.h"

namespace engine::tween {

enum class Timing {
  Speed,     // amount is units per second along the path; always linear
  Duration,  // amount is seconds for the whole path, eased
};

struct PathSpec {
  std::vector<glm::vec3> points;
  PathShape shape = PathShape::Curved;
  // Places the path so that it starts where the object stands when the tween first plays.
  bool relative = false;
  // Adds a segment from the last point back to the first.
  bool closed = false;
  // Drives the local position instead of the world position; the points are taken as given.
  bool local = false;
  // Turns the object to face along the path.
  bool orient = false;
  // How far ahead to look, as a fraction of the path's length; 0 faces the direction of travel.
  float lookAhead = 0.0f;
  // Rotation axes orientation leaves alone, and position axes the tween leaves alone.
  Axes lockRotation = 0;
  Axes lockPosition = 0;
  Timing timing = Timing::Speed;
  float amount = 5.0f;
  EaseFn ease = nullptr;  // Duration timing only; null means linear
};

// One part being run; reads finished when it has arrived, was replaced by another run, or its
// tween is gone.
class PathRun {
 public:
  PathRun() = default;
  bool finished() const;

 private:
  friend class TweenSystem;
  PathRun(Ref<TweenSystem> s, std::uint32_t index, std::uint32_t gen, std::uint32_t run)
      : system_(std::move(s)), index_(index), generation_(gen), run_(run) {}
  Ref<TweenSystem> system_;
  std::uint32_t index_ = 0, generation_ = 0, run_ = 0;
};

// A handle on one path tween. It is created paused and stays until killed (or its object is
// destroyed): reaching the end only idles it, ready for another run.
class PathTween {
 public:
  PathTween() = default;

  bool alive() const;
  // The current run has arrived (or the tween is gone).
  bool finished() const;
  // Starts the tween or continues a paused run.
  void play();
  void pause();
  void kill();
  // True until first played, and while paused; false once killed.
  bool isPaused() const;
  // Multiplies the game's scaled time for this tween; 0 halts it.
  void setTimeScale(float scale);
  float timeScale() const;
  // Runs from waypoint `from` to waypoint `to` (-1: the very start / the very end), starting now
  // from waypoint `from`. A closed path's very end is its first point reached again.
  PathRun run(int from, int to);
  // Seconds the whole path takes at time scale 1 (infinite when the speed is 0).
  double duration() const;

 private:
  friend class TweenSystem;
  PathTween(Ref<TweenSystem> s, std::uint32_t index, std::uint32_t gen)
      : system_(std::move(s)), index_(index), generation_(gen) {}
  Ref<TweenSystem> system_;
  std::uint32_t index_ = 0, generation_ = 0;
};

PathTween followPath(On target, PathSpec setup);

}  // namespace engine::tween
