// Named clips (walk, idle) played on an object, switched at once or cross-faded by weight.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/Pose.h"
#include "engine/core/Component.h"

namespace engine {

class ClipPlayer : public Component {
 public:
  std::vector<PoseClip> clips;
  std::string playOnStart;  // a clip started on the first frame, or empty
  float speed = 1;

  static constexpr float kDefaultFade = 0.2f;

  // Plays the clip alone at full weight; one already playing keeps its place in time.
  // An unknown name is a warning and nothing else.
  void play(const std::string& name);
  // Fades the clip in from its current weight (from its start when it was not playing) and
  // every other clip out, all over `seconds` of scaled time.
  void crossFade(const std::string& name, float seconds = kDefaultFade);
  void stop();

  bool hasClip(const std::string& name) const { return find(name) >= 0; }
  // Playing and not run to its end.
  bool isPlaying(const std::string& name) const;
  // 0 for a clip that is not playing.
  float weight(const std::string& name) const;
  float normalizedTime(const std::string& name) const;

  static void describe(ClassBuilder& c);

 protected:
  void start() override;
  void update() override;

 private:
  struct Playing {
    int clip;
    float time = 0;  // normalised
    float weight = 0;
    float target = 1;
    float rate = 0;  // weight per second towards the target
    bool ended = false;
  };
  int find(const std::string& name) const;
  Playing* playing(int clip);
  const Playing* playing(int clip) const;
  bool known(const std::string& name);
  void applyPose();
  void crossFadeByName(const std::string& name) { crossFade(name); }

  std::vector<Playing> playing_;
  PoseApplier applier_;
  std::vector<PoseApplier::Layer> layers_;  // kept from frame to frame
  WarnOnce warned_;
};

}  // namespace engine
