// The path-tween handle and its creation call; the work is done in the tween pool.
#include "engine/tween/PathTween.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/tween/TweenSystem.h"

namespace engine::tween {

// With the tween system gone this reads true, so a routine waiting on done(run) resumes instead of
// waiting forever.
bool PathRun::finished() const {
  const TweenSystem* s = system_.get();
  return !s || s->finished(*this);
}

bool PathTween::alive() const {
  const TweenSystem* s = system_.get();
  return s && s->alive(*this);
}
bool PathTween::finished() const {
  const TweenSystem* s = system_.get();
  return !s || s->finished(*this);
}
void PathTween::play() {
  if (TweenSystem* s = system_.get()) s->play(*this);
}
void PathTween::pause() {
  if (TweenSystem* s = system_.get()) s->pause(*this);
}
void PathTween::kill() {
  if (TweenSystem* s = system_.get()) s->kill(*this);
}
// False also when the system is gone, so false alone doesn't mean the tween is moving; alive()
// tells the two apart.
bool PathTween::isPaused() const {
  const TweenSystem* s = system_.get();
  return s && s->isPaused(*this);
}
void PathTween::setTimeScale(float scale) {
  if (TweenSystem* s = system_.get()) s->setTimeScale(*this, scale);
}
// Without a system the answer is 1, the scale that changes nothing, not 0, which would read as
// halted.
float PathTween::timeScale() const {
  const TweenSystem* s = system_.get();
  return s ? s->timeScale(*this) : 1.0f;
}
// The fallback is an empty run that already reads finished, so awaiting it ends at the first
// check.
PathRun PathTween::run(int from, int to) {
  TweenSystem* s = system_.get();
  return s ? s->run(*this, from, to) : PathRun{};
}
double PathTween::duration() const {
  const TweenSystem* s = system_.get();
  return s ? s->duration(*this) : 0.0;
}

// With no object the caller gets an empty handle: play() and kill() on it do nothing, and
// finished() is true.
PathTween followPath(On target, PathSpec setup) {
  if (!target.object) {
    log::warning("path tween: no object to move, ignored");
    return {};
  }
  return target.object->world().system<TweenSystem>().createPath(*target.object, std::move(setup));
}

}  // namespace engine::tween
