// Named pose states on layers, played at a normalised time (a draw pose driven frame by frame)
// or run by scaled time, and triggers that move to named states ("win", "fail").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Pose.h"
#include "engine/core/Component.h"

namespace engine {

// {"trigger": "win", "state": "Win", "from": ""}: setting the trigger moves layer 0 to the
// state, from any state when `from` is empty, otherwise only from that one.
struct AnimTrigger {
  std::string trigger;
  std::string state;
  std::string from;
};

template <>
struct Codec<AnimTrigger> {
  static void read(AnimTrigger& v, const Json& j, FieldContext& ctx);
  static Json write(const AnimTrigger& v);
};

class Animator : public Component {
 public:
  std::vector<PoseClip> states;
  std::vector<AnimTrigger> triggers;
  std::string entry;  // played from its start on the first frame, unless something came first
  float speed = 1;    // multiplies every state's own speed; 0 holds all running states

  static constexpr int kMaxLayers = 8;

  // With a time: shows the state at that normalised time now (and it does not also advance
  // this frame). Without: starts the state from 0, or lets it run on if it is already playing.
  // An unknown state is warned about once and changes nothing.
  void play(const std::string& state, int layer = 0,
            std::optional<float> normalizedTime = std::nullopt);
  // A trigger waits until a rule takes it (the animator is active and in a state it may leave).
  void setTrigger(const std::string& trigger);
  void resetTrigger(const std::string& trigger);

  const PoseClip* findState(const std::string& name) const;
  const std::string& currentState(int layer = 0) const;  // "" when none
  float normalizedTime(int layer = 0) const;
  bool triggerPending(const std::string& trigger) const;

  static void describe(ClassBuilder& c);

 protected:
  void onEnable() override;
  void start() override;
  void update() override;

 private:
  struct Slot {
    int state = -1;
    float time = 0;
    std::int64_t setFrame = -1;
  };
  void enter(int layer, int state, float normalizedTime);
  void applyPose();
  void consumeTriggers();
  void playByName(const std::string& state) { play(state); }
  std::string describeOwner() const;

  std::vector<Slot> layers_;
  std::vector<std::string> pending_;
  PoseApplier applier_;
  WarnOnce warned_;
};

}  // namespace engine
