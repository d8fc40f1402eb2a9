// The per-world pool of tweens and path tweens, advanced once a frame on scaled time. Handles
// (Tween, PathTween) index into it; a slot's generation tells a live tween from a reused slot.
#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/SlotPool.h"
#include "engine/core/World.h"
#include "engine/tween/PathTween.h"
#include "engine/tween/Tween.h"

namespace engine::tween {

enum class Property : std::uint8_t {
  Position,
  LocalPosition,
  LocalEuler,
  LocalScale,
  Value,
  Punch
};

class TweenSystem : public System, public Tracked {
 public:
  explicit TweenSystem(World&) {}

  void update(World& world) override;
  // Advances every tween by scaled seconds (update() passes the frame's scaled delta).
  void advance(float seconds);

  Tween create(SceneObject* target, Property property, Axes axes, const glm::vec3& to,
               float duration);
  Tween createValue(SceneObject* target, float from, float to, float duration);
  PathTween createPath(SceneObject& target, PathSpec setup);

  void stopAll(const SceneObject& target);
  void pauseAll(const SceneObject& target);
  void resumeAll(const SceneObject& target);

  std::size_t tweenCount() const { return tweens_.liveCount(); }
  std::size_t pathCount() const { return paths_.liveCount(); }

  // ---- used by the handles ----
  void setFrom(const Tween& t);
  void setDelay(const Tween& t, float seconds);
  void setEase(const Tween& t, EaseFn fn);
  void setPingPong(const Tween& t);
  void setOnUpdate(const Tween& t, std::string method);
  void setOnComplete(const Tween& t, std::string method);
  bool finished(const Tween& t) const { return find(t) < 0; }
  void stop(const Tween& t);
  void setPaused(const Tween& t, bool paused);
  bool paused(const Tween& t) const;
  float value(const Tween& t) const;

  bool alive(const PathTween& p) const { return find(p) != nullptr; }
  bool finished(const PathTween& p) const;
  bool finished(const PathRun& r) const;
  void play(const PathTween& p);
  void pause(const PathTween& p);
  void kill(const PathTween& p);
  bool isPaused(const PathTween& p) const;
  void setTimeScale(const PathTween& p, float scale);
  float timeScale(const PathTween& p) const;
  PathRun run(const PathTween& p, int from, int to);
  double duration(const PathTween& p) const;

 private:
  // A tween in two parts. What the frame walks over, one cache line each, in one column; what it
  // rarely needs (its object, a delay, callbacks, a punch's start) in another, same index.
  struct alignas(64) Slot {
    double elapsed = 0;
    float duration = 0;
    float perSecond = 0;  // 1 / duration, so that no tween divides every frame
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};  // the "to" value until the tween starts, then where it ends
    glm::vec3 current{0.0f};
    EaseFn ease = nullptr;
    Property property = Property::Value;
    Axes axes = 0;
    bool hasTarget : 1 = false;
    bool started : 1 = false;  // start value captured
    bool pingPong : 1 = false;
    bool paused : 1 = false;
    bool delayed : 1 = false;  // delayLeft is above 0
    bool calls : 1 = false;    // onUpdate or onComplete is set
    // Made by a callback of the pass that is running: it first moves in the next frame, so
    // each tween moves once per frame.
    bool waiting : 1 = false;
  };
  struct Extra {
    Ref<SceneObject> target;
    double delayLeft = 0;
    glm::quat base{1.0f, 0.0f, 0.0f, 0.0f};  // punch only
    std::int32_t onUpdate = -1;
    std::int32_t onComplete = -1;
  };
  struct PathSlot {
    Ref<SceneObject> target;
    Path path;
    PathSpec setup;  // points moved into path
    glm::vec3 offset{0.0f};
    double runElapsed = 0;
    double runDuration = 0;
    float runFrom = 0, runTo = 0;
    float playhead = 0;
    std::uint64_t bornInPass = 0;
    std::uint32_t runId = 0;
    float timeScale = 1.0f;
    bool started = false;  // played or run at least once
    bool paused = true;
    bool runDone = false;
  };

  struct EulerHint {
    Ref<SceneObject> object;
    glm::quat written;
    glm::vec3 euler;
  };

  using TweenPool = SlotPool<Slot, Extra>;
  TweenPool::Key acquireTween();
  Extra& extra(std::uint32_t index) { return tweens_.get<Extra>(index); }
  // The index of the live tween a handle names, or -1.
  std::int64_t find(const Tween& t) const;
  PathSlot* find(const PathTween& p);
  const PathSlot* find(const PathTween& p) const;

  glm::vec3 read(const Slot& s, SceneObject& o);
  void write(const Slot& s, const Extra& x, SceneObject& o, const glm::vec3& v);
  void setDuration(Slot& s, float duration);
  glm::vec3 localEuler(SceneObject& o);
  void setLocalEuler(SceneObject& o, const glm::vec3& euler);
  std::int32_t intern(std::string method);
  // Sets onUpdate or onComplete; an empty name clears it.
  void setCall(const Tween& t, std::int32_t Extra::*call, std::string method);

  void advanceTweens(double dt);
  void advancePaths(double dt);
  void startRun(PathSlot& s);
  void place(PathSlot& s);
  void applyPath(PathSlot& s);
  double runLength(const PathSlot& s, float from, float to) const;
  float waypointDistance(const PathSlot& s, int waypoint, bool isEnd) const;

  TweenPool tweens_;
  std::vector<std::uint32_t> waiting_;  // slots made during the running pass
  SlotPool<PathSlot> paths_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::int32_t> nameIndex_;
  // Euler angles a tween last wrote, so a chain of rotation tweens keeps reading back the angles
  // it wrote rather than another decomposition of the same rotation (x past 90 degrees).
  std::unordered_map<const SceneObject*, EulerHint> hints_;
  std::size_t pruneHintsAt_ = 64;
  std::uint64_t pass_ = 1;
  bool inPass_ = false;
};

}  // namespace engine::tween
