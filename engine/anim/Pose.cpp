// Pose sampling, blending and the scene-file form of poses.
#include "engine/anim/Pose.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// Turns keyframed clips into transforms on scene objects, and reads and writes those clips as
// JSON. PoseApplier::apply takes weighted layers, brings each one's time into range with
// wrapPoseTime, samples each track's channels with samplePose and adds the results up per object.
// Transforms are set only after every layer has been added. The readers report bad input through
// the FieldContext and carry on where they can; they also check the key order that sampling relies
// on.
const std::optional<glm::vec3>& channelOf(const PoseKey& k, PoseChannel c) {
  switch (c) {
    case PoseChannel::Position:
      return k.position;
    case PoseChannel::Rotation:
      return k.rotation;
    default:
      return k.scale;
  }
}

// Reads the members of a JSON object by a table of key -> reader, naming unknown keys.
template <class Readers>
void readObject(const Json& j, FieldContext& ctx, const Readers& readers) {
  // Callers test is_object again afterwards, so that a value of the wrong kind gives this one
  // error and not a further one about missing fields.
  if (!j.is_object()) {
    ctx.error(std::string("expected an object, got ") + codec_detail::jsonTypeName(j));
    return;
  }
  for (const auto& [key, value] : j.items()) {
    // Each push needs its pop, or errors in later fields would be reported under the wrong path.
    ctx.push(key);
    auto it = std::find_if(std::begin(readers), std::end(readers),
                           [&key = key](const auto& r) { return key == r.first; });
    if (it == std::end(readers))
      ctx.error("unknown field");
    else
      it->second(value);
    ctx.pop();
  }
}

using Reader = std::pair<std::string_view, std::function<void(const Json&)>>;

}  // namespace

// Walks the keys in time order, passing over those without the channel. With positions at t 0 and
// 1 and a key at 0.5 that has only a scale, the position at 0.25 is a quarter of the way from the
// first to the last.
std::optional<glm::vec3> samplePose(const PoseTrack& track, PoseChannel channel, float t) {
  const PoseKey* before = nullptr;
  for (const PoseKey& k : track.keys) {
    const auto& v = channelOf(k, channel);
    if (!v) continue;
    // A key exactly at t counts as passed, so of two keys with the same time the later one wins
    // from that moment on, which gives a sudden jump.
    if (k.t > t) {
      if (!before) return *v;
      const float span = k.t - before->t;
      const float f = span > 0 ? (t - before->t) / span : 1.0f;
      const glm::vec3 a = *channelOf(*before, channel);
      return a + (*v - a) * f;
    }
    before = &k;
  }
  if (before) return *channelOf(*before, channel);
  return std::nullopt;
}

float wrapPoseTime(const PoseClip& clip, float normalizedTime) {
  // NaN and infinity would pass through the floor or clamp below as unusable times, so they become
  // the start.
  if (!std::isfinite(normalizedTime)) return 0;
  // 1.25 becomes 0.25 and -0.25 becomes 0.75. Exactly 1 wraps to 0 here, while a clip that does
  // not loop stays at 1.
  if (clip.loop) return normalizedTime - std::floor(normalizedTime);
  return std::clamp(normalizedTime, 0.0f, 1.0f);
}

SceneObject* PoseApplier::target(SceneObject& owner, std::string_view ownerKind,
                                 const std::string& path) {
  if (path.empty() || path == ".") return &owner;
  // A remembered object whose reference has gone empty is looked up again by path. The cache is
  // keyed by path alone, so one applier must serve one owner.
  if (auto it = found_.find(path); it != found_.end() && it->second) return it->second.get();
  // A path that was not found is not tried again, so an object added there later stays unposed by
  // this applier.
  if (missing_.count(path)) return nullptr;
  SceneObject* o = owner.find(path);
  if (!o) {
    missing_.insert(path);
    log::warning(std::string(ownerKind) + " on " + owner.path() + ": no object \"" + path +
                 "\" to animate");
    return nullptr;
  }
  found_[path] = o;
  return o;
}

void PoseApplier::apply(SceneObject& owner, std::string_view ownerKind,
                        std::span<const Layer> layers) {
  std::vector<Sum>& sums = sums_;
  sums.clear();
  for (const Layer& layer : layers) {
    // Written this way round, the test also drops a NaN weight, which would spoil the sums.
    if (!layer.clip || !(layer.weight > 0)) continue;
    const float t = wrapPoseTime(*layer.clip, layer.normalizedTime);
    for (const PoseTrack& track : layer.clip->tracks) {
      SceneObject* o = target(owner, ownerKind, track.target);
      if (!o) continue;
      // Sums are matched by object and not by path, so tracks that reach the same object through
      // "" and "." still blend together.
      auto it = std::find_if(sums.begin(), sums.end(), [&](const Sum& s) { return s.object == o; });
      // This reference holds only until the next emplace_back, which may move the vector's
      // contents, so it is not kept beyond this track.
      Sum& s = it != sums.end() ? *it : sums.emplace_back(Sum{o});
      const float w = layer.weight;
      if (auto p = samplePose(track, PoseChannel::Position, t)) {
        s.position += *p * w;
        s.positionWeight += w;
      }
      if (auto r = samplePose(track, PoseChannel::Rotation, t)) {
        glm::quat q = quatFromEuler(*r);
        // Keep every rotation in the same hemisphere as the first so the sum does not cancel.
        if (s.rotationWeight > 0 && glm::dot(s.rotation, q) < 0) q = -q;
        // The sum starts from four zeros rather than the identity, which would pull the blend
        // towards no rotation.
        s.rotation += q * w;
        s.rotationWeight += w;
      }
      if (auto sc = samplePose(track, PoseChannel::Scale, t)) {
        s.scale += *sc * w;
        s.scaleWeight += w;
      }
    }
  }
  for (const Sum& s : sums) {
    Transform& tr = s.object->transform();
    // Dividing by the weight of the clips that have this channel keeps a partial blend at full
    // strength: a lone clip at weight 0.3 sums to 0.3 of its position and is brought back to all
    // of it.
    if (s.positionWeight > 0) tr.setLocalPosition(s.position / s.positionWeight);
    // Normalising removes the total weight, so no division is needed here.
    if (s.rotationWeight > 0) tr.setLocalRotation(glm::normalize(s.rotation));
    if (s.scaleWeight > 0) tr.setLocalScale(s.scale / s.scaleWeight);
  }
}

void WarnOnce::warn(const std::string& key, const std::string& text) {
  // insert reports true only the first time a key is added, so later calls with that key stay
  // quiet even if the text differs.
  if (said_.insert(key).second) log::warning(text);
}

// ---------------------------------------------------------------- scene-file form

void Codec<PoseKey>::read(PoseKey& v, const Json& j, FieldContext& ctx) {
  // Starting from a fresh value means fields absent from the JSON get their defaults rather than
  // what v held before.
  v = {};
  bool hasTime = false;
  // Makes a reader that fills one channel. It keeps the address of the optional itself, which
  // belongs to v and so outlives the table.
  auto vec = [&ctx](std::optional<glm::vec3>& out) {
    return [&ctx, slot = &out](const Json& value) {
      glm::vec3 x{0};
      Codec<glm::vec3>::read(x, value, ctx);
      *slot = x;
    };
  };
  const Reader readers[] = {
      {"t",
       [&](const Json& value) {
         hasTime = true;
         if (!value.is_number() || value.get<float>() < 0 || value.get<float>() > 1)
           ctx.error("expected a normalised time from 0 to 1, got " + value.dump());
         else
           v.t = value.get<float>();
       }},
      {"position", vec(v.position)},
      {"rotation", vec(v.rotation)},
      {"scale", vec(v.scale)},
  };
  readObject(j, ctx, readers);
  if (!j.is_object()) return;
  if (!hasTime) ctx.error("a key needs its time \"t\"");
  // A key without a channel would be passed over by samplePose for all three.
  if (!v.position && !v.rotation && !v.scale)
    ctx.error("a key needs at least one of \"position\", \"rotation\", \"scale\"");
}

Json Codec<PoseKey>::write(const PoseKey& v) {
  Json out = {{"t", v.t}};
  // Unset channels are left out, so that reading the key back leaves them unset too.
  if (v.position) out["position"] = Codec<glm::vec3>::write(*v.position);
  if (v.rotation) out["rotation"] = Codec<glm::vec3>::write(*v.rotation);
  if (v.scale) out["scale"] = Codec<glm::vec3>::write(*v.scale);
  return out;
}

void Codec<PoseTrack>::read(PoseTrack& v, const Json& j, FieldContext& ctx) {
  v = {};
  const Reader readers[] = {
      {"target", [&](const Json& value) { Codec<std::string>::read(v.target, value, ctx); }},
      {"keys",
       [&](const Json& value) {
         Codec<std::vector<PoseKey>>::read(v.keys, value, ctx);
         // samplePose stops at the first key later than t, so times must not fall. Equal times are
         // allowed; 0, 0.6, 0.4 is reported at key 2, and only the first such drop is named.
         for (std::size_t i = 1; i < v.keys.size(); ++i)
           if (v.keys[i].t < v.keys[i - 1].t) {
             ctx.error("key times must not go down (key " + std::to_string(i) + ")");
             break;
           }
       }},
  };
  readObject(j, ctx, readers);
  if (j.is_object() && v.keys.empty()) ctx.error("a track needs at least one key in \"keys\"");
}

Json Codec<PoseTrack>::write(const PoseTrack& v) {
  return {{"target", v.target}, {"keys", Codec<std::vector<PoseKey>>::write(v.keys)}};
}

void Codec<PoseClip>::read(PoseClip& v, const Json& j, FieldContext& ctx) {
  v = {};
  const Reader readers[] = {
      {"name", [&](const Json& value) { Codec<std::string>::read(v.name, value, ctx); }},
      {"length",
       [&](const Json& value) {
         Codec<float>::read(v.length, value, ctx);
         // Playback divides by the length, so 0 cannot be used.
         if (!(v.length > 0)) ctx.error("the length must be more than 0 seconds");
       }},
      {"loop", [&](const Json& value) { Codec<bool>::read(v.loop, value, ctx); }},
      {"speed", [&](const Json& value) { Codec<float>::read(v.speed, value, ctx); }},
      {"next", [&](const Json& value) { Codec<std::string>::read(v.next, value, ctx); }},
      {"tracks",
       [&](const Json& value) { Codec<std::vector<PoseTrack>>::read(v.tracks, value, ctx); }},
  };
  readObject(j, ctx, readers);
  if (j.is_object() && v.name.empty()) ctx.error("needs a \"name\"");
}

Json Codec<PoseClip>::write(const PoseClip& v) {
  return {{"name", v.name}, {"length", v.length},
          {"loop", v.loop}, {"speed", v.speed},
          {"next", v.next}, {"tracks", Codec<std::vector<PoseTrack>>::write(v.tracks)}};
}

void Codec<std::vector<PoseClip>>::read(std::vector<PoseClip>& v, const Json& j,
                                        FieldContext& ctx) {
  if (!j.is_array()) {
    ctx.error(std::string("expected a list, got ") + codec_detail::jsonTypeName(j));
    return;
  }
  // The old list is dropped whole, but a value that is not a list returns above and leaves it as
  // it was.
  v.assign(j.size(), PoseClip{});
  for (std::size_t i = 0; i < j.size(); ++i) {
    ctx.push("[" + std::to_string(i) + "]");
    Codec<PoseClip>::read(v[i], j[i], ctx);
    // Clips are looked up by name and the first match is taken, so a second one with that name
    // could not be reached. Empty names are left out because the clip's own reader has already
    // reported them.
    for (std::size_t k = 0; k < i; ++k)
      if (!v[i].name.empty() && v[k].name == v[i].name) {
        ctx.error("the name \"" + v[i].name + "\" is used twice");
        break;
      }
    ctx.pop();
  }
}

Json Codec<std::vector<PoseClip>>::write(const std::vector<PoseClip>& v) {
  // Starting as an array makes an empty list come out as [] and not as null, which read would
  // refuse.
  Json out = Json::array();
  for (const PoseClip& c : v) out.push_back(Codec<PoseClip>::write(c));
  return out;
}

}  // namespace engine
