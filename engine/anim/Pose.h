// Keyframed poses written in scene files: tracks of local position, Euler rotation and scale of
// named child objects at normalised times 0..1, and how several of them blend onto the objects.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace engine {

class SceneObject;

// {"t": 0.5, "position": [x, y, z], "rotation": [x, y, z], "scale": [x, y, z]}; each channel
// optional, rotation in Euler degrees. A channel is interpolated between the keys that have it.
struct PoseKey {
  float t = 0;
  std::optional<glm::vec3> position;
  std::optional<glm::vec3> rotation;
  std::optional<glm::vec3> scale;
};

// {"target": "Bow/String", "keys": [...]}: the target is a path below the owner; "" is the
// owner itself.
struct PoseTrack {
  std::string target;
  std::vector<PoseKey> keys;
};

// {"name": "BowPuller", "length": 1, "loop": false, "speed": 1, "next": "", "tracks": [...]}.
// `length` is seconds for one run; `next` is played when a non-looping one ends.
struct PoseClip {
  std::string name;
  float length = 1;
  bool loop = false;
  float speed = 1;
  std::string next;
  std::vector<PoseTrack> tracks;
};

enum class PoseChannel { Position, Rotation, Scale };

// A channel of a track at normalised time t (held before the first and after the last key);
// nothing when no key has the channel. Rotation is interpolated as Euler degrees, so a key
// pair 0 -> 360 makes a whole turn.
std::optional<glm::vec3> samplePose(const PoseTrack& track, PoseChannel channel, float t);

// The time within one run: looping clips wrap, others stop at the ends.
float wrapPoseTime(const PoseClip& clip, float normalizedTime);

// Puts clips onto the objects below one owner. Targets are looked up once and remembered; a
// missing one is warned about once and skipped.
class PoseApplier {
 public:
  struct Layer {
    const PoseClip* clip;
    float normalizedTime;
    float weight;
  };
  // Blends the given clips by weight (per channel, among the clips that animate it) and sets
  // the result on the targets. Nothing is touched that no clip animates.
  void apply(SceneObject& owner, std::string_view ownerKind, std::span<const Layer> layers);

 private:
  SceneObject* target(SceneObject& owner, std::string_view ownerKind, const std::string& path);

  struct Sum {
    SceneObject* object;
    glm::vec3 position{0};
    float positionWeight = 0;
    glm::quat rotation{0, 0, 0, 0};
    float rotationWeight = 0;
    glm::vec3 scale{0};
    float scaleWeight = 0;
  };
  std::vector<Sum> sums_;  // kept from frame to frame: posing allocates nothing once warm

  std::unordered_map<std::string, Ref<SceneObject>> found_;
  std::unordered_set<std::string> missing_;
};

// Logs a warning about an unknown name once per owner, not once per frame.
class WarnOnce {
 public:
  void warn(const std::string& key, const std::string& text);

 private:
  std::unordered_set<std::string> said_;
};

template <>
struct Codec<PoseKey> {
  static void read(PoseKey& v, const Json& j, FieldContext& ctx);
  static Json write(const PoseKey& v);
};
template <>
struct Codec<PoseTrack> {
  static void read(PoseTrack& v, const Json& j, FieldContext& ctx);
  static Json write(const PoseTrack& v);
};
template <>
struct Codec<PoseClip> {
  static void read(PoseClip& v, const Json& j, FieldContext& ctx);
  static Json write(const PoseClip& v);
};

// Clip lists refuse two clips of the same name.
template <>
struct Codec<std::vector<PoseClip>> {
  static void read(std::vector<PoseClip>& v, const Json& j, FieldContext& ctx);
  static Json write(const std::vector<PoseClip>& v);
};

}  // namespace engine
