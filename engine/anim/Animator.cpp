// Animator states, their running time, triggers and the scene-file form of trigger rules.
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Keeps, for each layer, which entry of `states` is running and how far through it the layer is,
// and passes that to the pose applier. Every change to a new state goes through enter(), reached
// from play(), from a matching trigger rule, or from a clip that ends and names a next one.
// Triggers wait in pending_ until a rule fits the state of layer 0, the one layer they steer.
// update() settles triggers first, then advances time, then poses the object.
const std::string kNone;
}

void Codec<AnimTrigger>::read(AnimTrigger& v, const Json& j, FieldContext& ctx) {
  // Starts from an empty rule, so nothing of an earlier value survives a bad or partial entry.
  v = {};
  if (!j.is_object()) {
    ctx.error(std::string("expected an object, got ") + codec_detail::jsonTypeName(j));
    return;
  }
  for (const auto& [key, value] : j.items()) {
    ctx.push(key);
    if (key == "trigger")
      Codec<std::string>::read(v.trigger, value, ctx);
    else if (key == "state")
      Codec<std::string>::read(v.state, value, ctx);
    else if (key == "from")
      Codec<std::string>::read(v.from, value, ctx);
    else
      ctx.error("unknown field");
    // Popped before the checks below, so a missing field is reported against the rule, not against
    // the last key read.
    ctx.pop();
  }
  // Absent and empty are treated alike. "from" may stay empty: the rule then applies in whatever
  // state layer 0 is in.
  if (v.trigger.empty()) ctx.error("needs a \"trigger\"");
  if (v.state.empty()) ctx.error("needs the \"state\" it leads to");
}

Json Codec<AnimTrigger>::write(const AnimTrigger& v) {
  return {{"trigger", v.trigger}, {"state", v.state}, {"from", v.from}};
}

void Animator::describe(ClassBuilder& c) {
  c.field("states", &Animator::states);
  c.field("triggers", &Animator::triggers);
  c.field("entry", &Animator::entry);
  c.field("speed", &Animator::speed);
  c.method("play", &Animator::playByName);
  c.method("setTrigger", &Animator::setTrigger);
  c.method("resetTrigger", &Animator::resetTrigger);
}

std::string Animator::describeOwner() const {
  return "Animator on " + object().path();
}

const PoseClip* Animator::findState(const std::string& name) const {
  for (const PoseClip& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

// Returns a reference, hence the shared empty string for a layer with no state. The index is
// checked against `states` too, as the list can be replaced by a shorter one before update()
// clears the slot.
const std::string& Animator::currentState(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size()) || layers_[layer].state < 0 ||
      layers_[layer].state >= static_cast<int>(states.size()))
    return kNone;
  return states[layers_[layer].state].name;
}

float Animator::normalizedTime(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return 0;
  return layers_[layer].time;
}

bool Animator::triggerPending(const std::string& trigger) const {
  return std::find(pending_.begin(), pending_.end(), trigger) != pending_.end();
}

void Animator::play(const std::string& state, int layer, std::optional<float> normalizedTime) {
  if (layer < 0 || layer >= kMaxLayers) {
    warned_.warn("layer " + std::to_string(layer), describeOwner() + ": no layer " +
                                                       std::to_string(layer) + " (0 to " +
                                                       std::to_string(kMaxLayers - 1) + ")");
    return;
  }
  const PoseClip* clip = findState(state);
  if (!clip) {
    warned_.warn("state " + state, describeOwner() + ": no state \"" + state + "\"");
    return;
  }
  const int index = static_cast<int>(clip - states.data());
  // Without an explicit time, asking for the state already running leaves it running; passing a
  // time, even 0, restarts it there.
  if (!normalizedTime && layer < static_cast<int>(layers_.size()) && layers_[layer].state == index)
    return;
  enter(layer, index, normalizedTime.value_or(0.0f));
  applyPose();
}

void Animator::enter(int layer, int state, float normalizedTime) {
  if (layer >= static_cast<int>(layers_.size())) layers_.resize(layer + 1);
  Slot& s = layers_[layer];
  s.state = state;
  s.time = wrapPoseTime(states[state], normalizedTime);
  // Marks the slot as entered this frame, so update() doesn't advance it before its starting pose
  // has been shown.
  s.setFrame = world().time().frameCount;
}

void Animator::setTrigger(const std::string& trigger) {
  const bool known = std::any_of(triggers.begin(), triggers.end(),
                                 [&](const AnimTrigger& t) { return t.trigger == trigger; });
  if (!known) {
    warned_.warn("trigger " + trigger, describeOwner() + ": no trigger \"" + trigger + "\"");
    return;
  }
  // Held once however often it is set. While the component is disabled it stays here until
  // onEnable().
  if (!triggerPending(trigger)) pending_.push_back(trigger);
  if (isActiveAndEnabled()) {
    consumeTriggers();
    applyPose();
  }
}

void Animator::resetTrigger(const std::string& trigger) {
  pending_.erase(std::remove(pending_.begin(), pending_.end(), trigger), pending_.end());
}

// One pass in the order triggers were set, with the state read afresh for each. With "a" leading
// from idle to run and "b" needing run, pending a, b fires both; pending b, a fires only "a", and
// "b" waits for the next pass.
void Animator::consumeTriggers() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    const std::string& current = currentState(0);
    auto rule = std::find_if(triggers.begin(), triggers.end(), [&](const AnimTrigger& t) {
      return t.trigger == *it && (t.from.empty() || t.from == current);
    });
    if (rule == triggers.end()) {
      ++it;
      continue;
    }
    if (const PoseClip* target = findState(rule->state))
      enter(0, static_cast<int>(target - states.data()), 0.0f);
    else
      warned_.warn("state " + rule->state, describeOwner() + ": trigger \"" + *it +
                                               "\" leads to no state \"" + rule->state + "\"");
    // Used up even when its target state is missing, so it isn't tried again.
    it = pending_.erase(it);
  }
}

void Animator::onEnable() {
  consumeTriggers();
  applyPose();
}

void Animator::start() {
  // A state already begun by play() or a trigger wins over the entry state.
  if (!entry.empty() && currentState(0).empty()) play(entry);
}

void Animator::update() {
  consumeTriggers();
  const float dt = world().time().deltaTime * speed;
  const std::int64_t frame = world().time().frameCount;
  for (std::size_t layer = 0; layer < layers_.size(); ++layer) {
    Slot& s = layers_[layer];
    if (s.state >= static_cast<int>(states.size())) s.state = -1;  // the list was replaced
    if (s.state < 0 || s.setFrame == frame) continue;
    const PoseClip& clip = states[s.state];
    // Time is a fraction of the clip: 0.5 s at speed 1 in a clip of length 2 adds 0.25.
    float t = s.time + dt * clip.speed / clip.length;
    if (!clip.loop && t >= 1.0f && !clip.next.empty()) {
      if (const PoseClip* next = findState(clip.next)) {
        // The next clip begins at 0 and any overshoot is dropped: a t of 1.03 doesn't carry 0.03
        // over. The layer already exists, so enter() doesn't resize layers_ during this loop.
        enter(static_cast<int>(layer), static_cast<int>(next - states.data()), 0.0f);
        continue;
      }
      warned_.warn("state " + clip.next, describeOwner() + ": \"" + clip.name +
                                             "\" goes on to no state \"" + clip.next + "\"");
    }
    s.time = wrapPoseTime(clip, t);
  }
  applyPose();
}

void Animator::applyPose() {
  for (const Slot& s : layers_)
    if (s.state >= 0 && s.state < static_cast<int>(states.size())) {
      // Layers are applied one call at a time in ascending order, each pointing into `states` only
      // for the length of its call.
      const PoseApplier::Layer layer{&states[s.state], s.time, 1.0f};
      applier_.apply(object(), "Animator", std::span(&layer, 1));
    }
}

}  // namespace engine
