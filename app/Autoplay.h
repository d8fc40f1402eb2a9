// The autoplay bot: plays level after level through the real pointer, as a player would. It
// aims at the next listed target by working out the drag that turns the view onto it, holds
// for a full draw, lets go, and waits for the shot to be counted. By eye, it knows only what
// the screen shows: it drags until the crosshair lies on a target's drawn centre, and lets go.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/AutoplayEye.h"
#include "app/AutoplayForecast.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "gameplay/GameManager.h"

namespace app {

class Autoplay : public engine::PointerSource {
 public:
  // Plays every level it finds running, from the first one reached up to `lastLevel`, then
  // reports and finishes; with `rounds` above one it goes through them that many times (a
  // soak), reporting the heap in use after each round. Away from a level it leaves the pointer
  // alone.
  Autoplay(engine::World& world, int lastLevel, int rounds = 1, bool byEye = false);

  void poll(std::int64_t frame, engine::Pointer& pointer) override;

  bool finished() const { return finished_; }
  // "autoplay: won 13 of 13 levels (1 to 13), 52 arrows used, 23456 frames"
  std::string summary() const;
  int levelsWon() const { return won_; }
  int levelsPlayed() const { return played_; }
  int shots() const { return shots_; }
  int hits() const { return hits_; }

 private:
  enum class Phase { Idle, Holding, Regrip, Flying, Over };

  void startLevel(std::int64_t frame);
  void idle(std::int64_t frame, engine::Pointer& pointer);
  void hold(std::int64_t frame, engine::Pointer& pointer);
  void regrip(std::int64_t frame, engine::Pointer& pointer);
  void track();
  void watchShot();
  void countShot();
  // By eye: a target to go for, the most pressing first, none of those given up on this draw.
  engine::SceneObject* eyeChoice(std::int64_t frame);
  void eyeIdle(std::int64_t frame, engine::Pointer& pointer);
  void eyeHold(std::int64_t frame, engine::Pointer& pointer);
  void letGo(std::int64_t frame, engine::Pointer& pointer);
  void endLevel(std::int64_t frame, bool won);

  // The targets a shot may go for, the most pressing first: the level's list in its order, or
  // for a level won by score, every target standing.
  std::vector<engine::SceneObject*> candidates() const;
  AutoplayForecast* forecastOf(const engine::SceneObject* target);
  struct Shot {
    glm::vec2 pointerTo{0.0f};  // where the pointer must be this frame
    int horizon = 0;            // frames from now to the arrow's arrival
    glm::vec3 meets{0.0f};      // where the arrow and the target meet
    bool reachable = false;     // the view can turn there inside the level's aim limits
  };
  // The pointer position this frame that brings the view onto the target by `release`; when
  // `pressing`, the pointer is pressed this frame and moves from the next one on.
  Shot plan(std::int64_t frame, std::int64_t release, const AutoplayForecast& target,
            bool pressing = false) const;
  // A press now and a release `hold` frames later that can reach the target, if one can.
  std::optional<int> holdFor(std::int64_t frame, const AutoplayForecast& target, bool sureOnly,
                             const engine::Pointer& pointer);
  // Nothing but targets stands between the two points.
  bool lineClear(const glm::vec3& from, const glm::vec3& to) const;
  // A target not yet seen round its whole way would reach the end where it jumps back (to go
  // round again) before the arrow meets it.
  bool passesAnEnd(const AutoplayForecast& target, const glm::vec3& meets) const;

  engine::World& world_;
  int lastLevel_;
  int rounds_;
  bool byEye_;
  int round_ = 0;
  Phase phase_ = Phase::Idle;
  bool finished_ = false;

  // The level being played.
  int level_ = 0;
  int arrowsAtStart_ = 0;
  int arrowsBeforeShot_ = 0;
  std::int64_t levelStart_ = 0;
  std::int64_t release_ = 0;
  std::int64_t waitUntil_ = 0;
  std::int64_t lastTap_ = 0;
  std::int64_t lastShot_ = 0;
  int offersAtStart_ = 0;
  engine::Ref<GameManager> gameManager_;  // the level being played
  engine::Ref<GameManager> left_;         // the level played last
  engine::Ref<engine::SceneObject> target_;
  struct Watched {
    engine::Ref<engine::SceneObject> target;
    AutoplayForecast forecast;
  };
  std::vector<Watched> watched_;  // every candidate, watched from the level's start
  std::vector<engine::Ref<engine::SceneObject>> ends_;  // where vehicles jump back
  glm::vec2 at_{0.0f};                                  // where this bot's pointer is

  // The eye's draw: the hand on the pointer, the targets found out of reach, and where the
  // point it steers for was on the screen last frame.
  DrawnBounds drawn_;
  std::optional<CrosshairHand> hand_;  // one hand a level: it keeps what it has learnt
  std::vector<engine::Ref<engine::SceneObject>> outOfReach_;
  std::optional<glm::vec3> lastMeets_;  // where the target was to be met, last frame
  glm::vec3 still_{0.0f};               // the still scene's point in the middle of the view
  std::optional<glm::vec2> lastStill_;  // the middle, last frame: there is a sweep to read
  std::int64_t pressed_ = 0;
  std::string shotScore_;  // what the score pop-up said of the shot in flight
  int levelShots_ = 0, levelHits_ = 0;

  // The whole run.
  int played_ = 0, won_ = 0, arrowsUsed_ = 0, firstLevel_ = 0, lastPlayed_ = 0;
  int shots_ = 0, hits_ = 0;
  std::int64_t frames_ = 0;
};

}  // namespace app
