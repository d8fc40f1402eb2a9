// Clip playback: running time, fade weights and the blended pose.
#include "engine/anim/ClipPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

// Keeps a list of running clips, each with its own time and weight, and turns it into one blended
// pose. play leaves a single clip at full weight and poses the object at once, while crossFade
// only sets targets and rates for update to work through. An update moves times and weights on,
// drops clips that have faded out, starts the next clip of a finished one and then applies the
// pose. Entries refer to clips by index, so update and applyPose check it against the list's
// current size.
void ClipPlayer::describe(ClassBuilder& c) {
  c.field("clips", &ClipPlayer::clips);
  c.field("playOnStart", &ClipPlayer::playOnStart);
  c.field("speed", &ClipPlayer::speed);
  c.method("play", &ClipPlayer::play);
  c.method("crossFade", &ClipPlayer::crossFadeByName);
  c.method("stop", &ClipPlayer::stop);
}

int ClipPlayer::find(const std::string& name) const {
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == name) return static_cast<int>(i);
  return -1;
}

ClipPlayer::Playing* ClipPlayer::playing(int clip) {
  for (Playing& p : playing_)
    if (p.clip == clip) return &p;
  return nullptr;
}

const ClipPlayer::Playing* ClipPlayer::playing(int clip) const {
  return const_cast<ClipPlayer*>(this)->playing(clip);
}

bool ClipPlayer::known(const std::string& name) {
  if (find(name) >= 0) return true;
  warned_.warn(name, "ClipPlayer on " + object().path() + ": no clip \"" + name + "\"");
  return false;
}

// An unknown name gives -1 from find, which matches no entry, so it reads as not playing.
bool ClipPlayer::isPlaying(const std::string& name) const {
  const Playing* p = playing(find(name));
  return p && !p->ended;
}

float ClipPlayer::weight(const std::string& name) const {
  const Playing* p = playing(find(name));
  return p ? p->weight : 0.0f;
}

float ClipPlayer::normalizedTime(const std::string& name) const {
  const Playing* p = playing(find(name));
  return p ? p->time : 0.0f;
}

void ClipPlayer::play(const std::string& name) {
  if (!known(name)) return;
  const int clip = find(name);
  // A running clip keeps its time; an absent or ended one begins at 0, which also lets a clip name
  // itself as its next.
  Playing keep{clip};
  if (const Playing* p = playing(clip); p && !p->ended) keep = *p;
  keep.weight = keep.target = 1;
  keep.rate = 0;
  playing_.assign(1, keep);
  applyPose();
}

void ClipPlayer::crossFade(const std::string& name, float seconds) {
  if (!known(name)) return;
  if (!(seconds > 0)) {
    play(name);
    return;
  }
  const int clip = find(name);
  if (Playing* p = playing(clip)) {
    if (p->ended) {  // a finished clip starts again
      p->time = 0;
      p->ended = false;
    }
  } else {
    playing_.push_back(Playing{clip, 0, 0});
  }
  for (Playing& p : playing_) {
    p.target = p.clip == clip ? 1.0f : 0.0f;
    // Each clip gets its own rate so that all fades end together: over 0.2 s, one at weight 0.25
    // rises at 3.75 per second while one at 1 falls at 5.
    p.rate = std::abs(p.target - p.weight) / seconds;
  }
}

// Nothing here resets the objects, so they keep the pose last applied.
void ClipPlayer::stop() {
  playing_.clear();
}

void ClipPlayer::start() {
  if (!playOnStart.empty() && playing_.empty()) play(playOnStart);
}

void ClipPlayer::update() {
  // Fades are in game seconds; only the clips' own running time follows the speed.
  const float fadeDt = world().time().deltaTime;
  const float dt = fadeDt * speed;
  std::string next;
  for (Playing& p : playing_) {
    if (p.clip >= static_cast<int>(clips.size())) {  // the list was replaced
      p.target = p.weight = 0;
      continue;
    }
    const PoseClip& c = clips[p.clip];
    if (!p.ended) {
      const float t = p.time + dt * c.speed / c.length;
      if (!c.loop && t >= 1.0f) {
        // The entry stays in the list at time 1, so the last pose is held.
        p.ended = true;
        // A clip that is fading out does not start its next one. The name waits until after the
        // loop because play replaces playing_, which is being walked here.
        if (!c.next.empty() && p.target > 0) next = c.next;
      }
      p.time = wrapPoseTime(c, t);
    }
    // The small slack lets a 0.2 s fade end on its twelfth frame despite rounding.
    const float step = p.rate * fadeDt;
    if (std::abs(p.target - p.weight) <= step + 1e-5f)
      p.weight = p.target;
    else
      p.weight += p.target > p.weight ? step : -step;
  }
  // A clip newly added by crossFade may also have weight 0, but its target of 1 keeps it.
  std::erase_if(playing_, [](const Playing& p) { return p.target == 0 && p.weight <= 0; });
  if (!next.empty()) play(next);
  applyPose();
}

void ClipPlayer::applyPose() {
  std::vector<PoseApplier::Layer>& layers = layers_;
  layers.clear();
  for (const Playing& p : playing_)
    if (p.clip < static_cast<int>(clips.size()))
      layers.push_back({&clips[p.clip], p.time, p.weight});
  applier_.apply(object(), "ClipPlayer", layers);
}

}  // namespace engine
