// The waypoint path follower: moves its object along a path container's waypoints, straight or
// curved, once, in loops, back and forth or on random tours, with stops, messages and clips.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/time/Routine.h"
#include "engine/tween/PathTween.h"
#include "motion/MessageOptions.h"
#include "motion/PathManager.h"

// A set of axes, written ["X", "Z"] in scene files.
struct AxisSet {
  engine::tween::Axes bits = 0;
  bool empty() const { return bits == 0; }
};

class hoMove : public engine::Component {
 public:
  enum class TimeValue : std::int32_t { time = 0, speed = 1 };
  enum class LoopType : std::int32_t { none = 0, loop = 1, pingPong = 2, random = 3 };
  enum class PathType : std::int32_t { linear = 0, curved = 1 };

  // ---- set in the scene, in declaration order ----
  engine::Ref<PathManager> pathContainer;
  PathType pathtype = PathType::curved;
  bool onStart = false;
  bool moveToPath = false;
  bool closePath = false;
  bool orientToPath = false;
  bool local = false;
  float lookAhead = 0.0f;
  float sizeToAdd = 0.0f;
  std::vector<float> StopAtPoint;  // seconds per waypoint; 0 or less: no stop
  std::vector<MessageOptions> _messages;
  TimeValue timeValue = TimeValue::speed;
  float speed = 5.0f;  // units per second, or seconds for the whole path
  std::string easetype = "linear";
  LoopType looptype = LoopType::loop;
  bool Isengine = false;

  // ---- working state ----
  std::vector<engine::Ref<engine::SceneObject>> waypoints;
  int currentPoint = 0;
  bool repeat = false;  // a ping-pong return leg is running
  AxisSet lockAxis;
  AxisSet lockPosition;
  engine::Ref<engine::ClipPlayer> anim;
  std::string walkAnim;
  std::string idleAnim;
  bool crossfade = false;
  engine::tween::PathTween tween;
  std::vector<glm::vec3> wpPos;
  engine::tween::PathSpec plugPath;  // how the current tween was made
  std::mt19937 rand;
  std::vector<int> rndArray;
  int rndIndex = 0;
  bool waiting = false;
  float originSpeed = 0.0f;

  // ---- operations, all callable by name ----
  void StartMove();
  void Stop();
  void Reset();
  void Pause();
  void Resume();
  void SetPath(PathManager* newPath);
  void ChangeSpeedA(float value);
  void stopChildAnim();
  // Null when waypointID is not a waypoint number.
  MessageOptions* GetMessageOption(int waypointID, int messageID);
  MessageOptions& AddMessageToOption(MessageOptions& opt);
  void InitializeMessageOptions();
  void PlayWalk();
  void PlayIdle();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void start() override;

 private:
  engine::Routine Move(std::uint64_t run);
  void SendMessages();
  void BuildTween(int standingOn = 0);
  void BuildRandomTour();
  void InitializePoints();
  glm::vec3 PointOf(std::size_t waypoint) const;
  float StopAt(int waypoint) const;
  float SpeedRatio() const;
  // True when the move numbered `run` has been stopped or replaced meanwhile.
  bool Stale(std::uint64_t run) const { return run != moveRun_; }
  void SetPathByObject(engine::SceneObject* container);

  std::uint64_t moveRun_ = 0;
  LoopType mode_ = LoopType::loop;  // looptype as this move runs it
  bool shortLoop_ = false;          // a loop, ping-pong or random path of one waypoint
};

namespace engine {
template <>
struct Codec<AxisSet> {
  static void read(AxisSet& v, const Json& j, FieldContext& ctx);
  static Json write(const AxisSet& v);
};
}  // namespace engine

constexpr auto enumNames(hoMove::TimeValue) {
  using T = hoMove::TimeValue;
  return std::to_array<engine::EnumName<T>>({{T::time, "time"}, {T::speed, "speed"}});
}
constexpr auto enumNames(hoMove::LoopType) {
  using L = hoMove::LoopType;
  return std::to_array<engine::EnumName<L>>(
      {{L::none, "none"}, {L::loop, "loop"}, {L::pingPong, "pingPong"}, {L::random, "random"}});
}
constexpr auto enumNames(hoMove::PathType) {
  using P = hoMove::PathType;
  return std::to_array<engine::EnumName<P>>({{P::linear, "linear"}, {P::curved, "curved"}});
}
