// The waypoint path follower: one timed routine per move walks the legs of a path tween, stands
// at stops, sends each waypoint's messages and decides at the end whether to rest, lap, turn
// back or start a new random tour.
#include "motion/hoMove.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/tween/Easing.h"
#include "engine/tween/Tween.h"
#include "motion/MotionRandom.h"

namespace tw = engine::tween;

namespace engine {

void Codec<AxisSet>::read(AxisSet& v, const Json& j, FieldContext& ctx) {
  if (!j.is_array()) {
    ctx.error("expected a list of axes such as [\"X\", \"Z\"], got " + j.dump());
    return;
  }
  v.bits = 0;
  for (const Json& a : j) {
    if (a == "X")
      v.bits |= tw::X;
    else if (a == "Y")
      v.bits |= tw::Y;
    else if (a == "Z")
      v.bits |= tw::Z;
    else
      ctx.error("expected \"X\", \"Y\" or \"Z\", got " + a.dump());
  }
}

Json Codec<AxisSet>::write(const AxisSet& v) {
  Json out = Json::array();
  if (v.bits & tw::X) out.push_back("X");
  if (v.bits & tw::Y) out.push_back("Y");
  if (v.bits & tw::Z) out.push_back("Z");
  return out;
}

}  // namespace engine

void hoMove::describe(engine::ClassBuilder& c) {
  c.field("pathContainer", &hoMove::pathContainer);
  c.field("pathtype", &hoMove::pathtype);
  c.field("onStart", &hoMove::onStart);
  c.field("moveToPath", &hoMove::moveToPath);
  c.field("closePath", &hoMove::closePath);
  c.field("orientToPath", &hoMove::orientToPath);
  c.field("local", &hoMove::local);
  c.field("lookAhead", &hoMove::lookAhead);
  c.field("sizeToAdd", &hoMove::sizeToAdd);
  c.field("StopAtPoint", &hoMove::StopAtPoint);
  c.field("_messages", &hoMove::_messages);
  c.field("timeValue", &hoMove::timeValue);
  c.field("speed", &hoMove::speed);
  c.field("easetype", &hoMove::easetype);
  c.field("looptype", &hoMove::looptype);
  c.field("Isengine", &hoMove::Isengine);
  c.field("currentPoint", &hoMove::currentPoint);
  c.field("repeat", &hoMove::repeat);
  c.field("lockAxis", &hoMove::lockAxis);
  c.field("lockPosition", &hoMove::lockPosition);
  c.field("anim", &hoMove::anim);
  c.field("walkAnim", &hoMove::walkAnim);
  c.field("idleAnim", &hoMove::idleAnim);
  c.field("crossfade", &hoMove::crossfade);
  c.field("rndArray", &hoMove::rndArray);
  c.field("rndIndex", &hoMove::rndIndex);
  c.field("waiting", &hoMove::waiting);
  c.field("originSpeed", &hoMove::originSpeed);
  c.method("StartMove", &hoMove::StartMove);
  c.method("Stop", &hoMove::Stop);
  c.method("Reset", &hoMove::Reset);
  c.method("Pause", &hoMove::Pause);
  c.method("Resume", &hoMove::Resume);
  c.method("SetPath", &hoMove::SetPathByObject);
  c.method("ChangeSpeedA", &hoMove::ChangeSpeedA);
  c.method("stopChildAnim", &hoMove::stopChildAnim);
  c.method("InitializeMessageOptions", &hoMove::InitializeMessageOptions);
  c.method("PlayWalk", &hoMove::PlayWalk);
  c.method("PlayIdle", &hoMove::PlayIdle);
}

void hoMove::awake() {
  rand = motion::seededGenerator(world());
}

void hoMove::start() {
  if (!anim) anim = object().getComponentInChildren<engine::ClipPlayer>();
  if (onStart) StartMove();
}

// ---------------------------------------------------------------- operations

void hoMove::StartMove() {
  if (!pathContainer) {
    engine::log::warning(object().name() + " has no path! Please set Path Container.");
    return;
  }
  // One move at a time: a second start replaces the first instead of racing it for the object.
  ++moveRun_;
  stopAllRoutines();
  if (tween.alive()) tween.kill();

  waypoints.clear();
  for (const auto& w : pathContainer->waypoints) {
    if (w)
      waypoints.push_back(w);
    else
      engine::log::warning(object().name() + ": a waypoint of its path is gone; it is skipped");
  }
  if (waypoints.empty()) {
    engine::log::warning(object().name() + "'s path has no waypoints; it stays where it is");
    return;
  }
  originSpeed = speed;

  if (StopAtPoint.size() < waypoints.size()) StopAtPoint.resize(waypoints.size(), 0.0f);
  if (!_messages.empty()) InitializeMessageOptions();

  // Of one waypoint no leg takes any time, so the end would come round again within the frame
  // for ever: such a path is walked once, like a path that ends there.
  mode_ = looptype;
  shortLoop_ = waypoints.size() < 2 && looptype != LoopType::none;
  if (shortLoop_) {
    engine::log::warning(object().name() + ": a " + std::string(engine::enumName(looptype)) +
                         " path needs two waypoints or more; it stops at its only one");
    mode_ = LoopType::none;
  }
  startRoutine(Move(moveRun_));
}

void hoMove::Stop() {
  ++moveRun_;
  stopAllRoutines();
  tw::stopAll(object());
  tween = {};
  plugPath = {};
  PlayIdle();
}

void hoMove::Reset() {
  Stop();
  currentPoint = 0;
  if (!pathContainer) return;
  const auto& list = pathContainer->waypoints;
  if (!list.empty() && list.front()) transform().setPosition(list.front()->transform().position());
}

void hoMove::Pause() {
  waiting = true;
  tw::pauseAll(object());
  PlayIdle();
}

void hoMove::Resume() {
  waiting = false;
  tw::resumeAll(object());
  PlayWalk();
}

void hoMove::SetPath(PathManager* newPath) {
  Stop();
  pathContainer = newPath;
  waypoints.clear();
  if (newPath)
    for (const auto& w : newPath->waypoints) waypoints.push_back(w);
  currentPoint = 0;
  StartMove();
}

void hoMove::SetPathByObject(engine::SceneObject* container) {
  PathManager* path = container ? container->getComponent<PathManager>() : nullptr;
  if (container && !path)
    engine::log::warning(object().name() + ": \"" + container->path() + "\" is not a path");
  SetPath(path);
}

float hoMove::SpeedRatio() const {
  return timeValue == TimeValue::speed ? speed / originSpeed : originSpeed / speed;
}

void hoMove::ChangeSpeedA(float value) {
  speed = value;
  if (tween.alive()) tween.setTimeScale(SpeedRatio());
}

void hoMove::stopChildAnim() {
  engine::SceneObject* parent = object().parent();
  if (!parent) {
    // A follower at the root has no siblings: it stops alone.
    Stop();
    return;
  }
  std::vector<engine::Ref<hoMove>> followers;
  for (std::size_t i = 0; i < parent->childCount(); ++i)
    for (hoMove* m : parent->child(i)->getComponents<hoMove>()) followers.emplace_back(m);
  for (auto& m : followers)
    if (m) m->Stop();
}

MessageOptions* hoMove::GetMessageOption(int waypointID, int messageID) {
  InitializeMessageOptions();
  if (waypointID < 0 || waypointID >= static_cast<int>(_messages.size())) {
    engine::log::warning(object().name() + ": no waypoint " + std::to_string(waypointID) +
                         " to hold messages");
    return nullptr;
  }
  MessageOptions& opt = _messages[static_cast<std::size_t>(waypointID)];
  while (static_cast<int>(opt.slotCount()) <= messageID) AddMessageToOption(opt);
  return &opt;
}

MessageOptions& hoMove::AddMessageToOption(MessageOptions& opt) {
  opt.message.emplace_back();
  opt.type.push_back(MessageOptions::ValueType::None);
  opt.obj.emplace_back();
  opt.text.emplace_back();
  opt.num.push_back(0.0f);
  opt.vect2.emplace_back(0.0f);
  opt.vect3.emplace_back(0.0f);
  return opt;
}

void hoMove::InitializeMessageOptions() {
  // Before any move the working list is empty; the container tells how many waypoints to expect.
  std::size_t n = waypoints.size();
  if (n == 0 && pathContainer) n = pathContainer->waypoints.size();
  while (_messages.size() < n) {
    _messages.emplace_back();
    AddMessageToOption(_messages.back());
  }
  if (_messages.size() > n) _messages.resize(n);
}

void hoMove::PlayWalk() {
  if (!anim || walkAnim.empty()) return;
  if (crossfade)
    anim->crossFade(walkAnim, 0.2f);
  else
    anim->play(walkAnim);
}

void hoMove::PlayIdle() {
  if (!anim || idleAnim.empty()) return;
  if (crossfade)
    anim->crossFade(idleAnim, 0.2f);
  else
    anim->play(idleAnim);
}

// ---------------------------------------------------------------- the move

glm::vec3 hoMove::PointOf(std::size_t waypoint) const {
  const engine::SceneObject* w = waypoints[waypoint].get();
  glm::vec3 p = w ? w->transform().position() : transform().position();
  p.y += sizeToAdd;
  return p;
}

void hoMove::InitializePoints() {
  wpPos.clear();
  for (std::size_t i = 0; i < waypoints.size(); ++i) wpPos.push_back(PointOf(i));
}

float hoMove::StopAt(int waypoint) const {
  return waypoint >= 0 && waypoint < static_cast<int>(StopAtPoint.size())
             ? StopAtPoint[static_cast<std::size_t>(waypoint)]
             : 0.0f;
}

void hoMove::BuildTween(int standingOn) {
  PlayWalk();
  if (wpPos.size() < 2) return;  // a single point has no leg to run
  tw::PathSpec setup;
  setup.points = wpPos;
  setup.shape = pathtype == PathType::linear ? tw::PathShape::Linear : tw::PathShape::Curved;
  setup.relative = true;
  setup.closed = closePath;
  setup.local = local;
  setup.orient = orientToPath || !lockAxis.empty();
  setup.lookAhead = lookAhead;
  setup.lockRotation = lockAxis.bits;
  setup.lockPosition = lockPosition.bits;
  if (timeValue == TimeValue::speed) {
    setup.timing = tw::Timing::Speed;
  } else {
    setup.timing = tw::Timing::Duration;
    setup.ease = tw::easeByName(easetype);
  }
  setup.amount = originSpeed;
  plugPath = setup;
  tween = tw::followPath(object(), std::move(setup));
  // A speed change made earlier in this move holds for the legs still to come.
  if (speed != originSpeed) tween.setTimeScale(SpeedRatio());

  // The relative placement is taken where the object stands when the tween first plays. Take
  // it now, from the point the object stands on, so the path lies on its waypoints even when
  // the move starts part-way along it; then put the object back as it was.
  engine::Transform& t = transform();
  const glm::vec3 here = local ? t.localPosition() : t.position();
  const glm::quat turned = t.localRotation();
  const std::size_t k =
      std::min(static_cast<std::size_t>(std::max(standingOn, 0)), wpPos.size() - 1);
  const glm::vec3 startOfPath = here - wpPos[k] + wpPos[0];
  if (local)
    t.setLocalPosition(startOfPath);
  else
    t.setPosition(startOfPath);
  // An empty run: it places the path and arrives at once, so resuming the object's tweens
  // later has nothing left to move.
  tween.run(static_cast<int>(k), static_cast<int>(k));
  tween.pause();
  if (local)
    t.setLocalPosition(here);
  else
    t.setPosition(here);
  t.setLocalRotation(turned);
}

void hoMove::BuildRandomTour() {
  rndIndex = 0;
  InitializePoints();
  if (tween.alive()) tween.kill();
  const int n = static_cast<int>(wpPos.size());
  currentPoint = std::clamp(currentPoint, 0, n - 1);
  rndArray.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rndArray[static_cast<std::size_t>(i)] = i;
  for (int m = n; m >= 2; --m) {
    const auto last = static_cast<std::size_t>(m - 1);
    const auto k = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, m - 1)(rand));
    std::swap(rndArray[last], rndArray[k]);
    std::swap(wpPos[last], wpPos[k]);
  }
  // Every tour begins where the follower stands.
  const auto j = static_cast<std::size_t>(
      std::find(rndArray.begin(), rndArray.end(), currentPoint) - rndArray.begin());
  rndArray[j] = rndArray[0];
  std::swap(wpPos[j], wpPos[0]);
  rndArray[0] = currentPoint;
  BuildTween();
}

void hoMove::SendMessages() {
  if (_messages.size() != waypoints.size()) return;
  if (currentPoint < 0 || currentPoint >= static_cast<int>(_messages.size())) return;
  // A copy: a receiver may rearrange the records while they are being sent.
  const MessageOptions record = _messages[static_cast<std::size_t>(currentPoint)];
  engine::Ref<engine::SceneObject> self(&object());
  for (std::size_t i = 0; i < record.slotCount(); ++i) {
    if (record.message[i].empty()) continue;
    if (!self) return;
    self->sendMessage(record.message[i], record.argument(i));
  }
}

engine::Routine hoMove::Move(std::uint64_t run) {
  const auto lastPoint = [this] { return static_cast<int>(wpPos.size()) - 1; };
  int p = 0;  // the point of wpPos the follower stands at or is leaving
  repeat = false;

  if (moveToPath) {
    // Join the path from wherever the object stands: a short path through the first
    // waypoints, run only as far as waypoint 0.
    const std::size_t n = std::clamp<std::size_t>(waypoints.size(), 2, 4);
    wpPos.clear();
    wpPos.push_back(transform().position());
    for (std::size_t i = 0; i + 1 < n && i < waypoints.size(); ++i) wpPos.push_back(PointOf(i));
    BuildTween();
    if (tween.isPaused()) tween.play();
    const tw::PathRun joined = tween.run(-1, 1);
    co_await engine::done(joined);
    if (Stale(run)) co_return;
    moveToPath = false;
    tween.kill();
    tween = {};
    InitializePoints();
    currentPoint = 0;  // it stands on waypoint 0 now
  } else {
    InitializePoints();
    // A move started again part-way goes on from the waypoint it stood at.
    currentPoint = std::clamp(currentPoint, 0, lastPoint());
    transform().setPosition(wpPos[static_cast<std::size_t>(currentPoint)]);
    if (orientToPath && currentPoint < lastPoint())
      transform().lookAt(wpPos[static_cast<std::size_t>(currentPoint) + 1]);
    if (mode_ != LoopType::random) p = currentPoint;
  }

  if (mode_ == LoopType::random) {
    BuildRandomTour();
    p = 0;
  } else {
    BuildTween(p);
  }

  for (;;) {
    // Along the path, waypoint by waypoint.
    for (;; ++p) {
      const bool atEnd = p >= lastPoint();
      // A ping-pong or random end is where the next leg starts: its messages and stop come
      // with that leg.
      if (atEnd && (mode_ == LoopType::pingPong || mode_ == LoopType::random)) break;

      SendMessages();
      if (Stale(run)) co_return;

      if (const float stop = StopAt(currentPoint); stop > 0.0f) {
        tween.pause();
        PlayIdle();
        const double deadline = world().time().time + stop;
        while (!waiting && world().time().time < deadline) co_await engine::nextFrame();
      }
      if (atEnd) break;

      while (waiting) co_await engine::nextFrame();

      PlayWalk();
      tween.play();
      const tw::PathRun leg = tween.run(p, p + 1);
      co_await engine::done(leg);
      if (Stale(run)) co_return;
      if (!tween.alive()) {
        // Someone else stopped the object's tweens (a balloon floating away): the move ends.
        PlayIdle();
        co_return;
      }

      if (repeat) {
        --currentPoint;
      } else if (mode_ == LoopType::random) {
        ++rndIndex;
        currentPoint = rndArray[static_cast<std::size_t>(rndIndex)];
      } else {
        ++currentPoint;
      }
    }

    // At the end of the path.
    p = 0;
    switch (mode_) {
      case LoopType::none:
        tween.kill();
        tween = {};
        PlayIdle();
        if (Isengine && !shortLoop_) stopChildAnim();
        co_return;
      case LoopType::loop:
        if (closePath) {
          tween.play();
          PlayWalk();
          const tw::PathRun closing = tween.run(lastPoint(), -1);
          co_await engine::done(closing);
          if (Stale(run)) co_return;
          if (!tween.alive()) {
            PlayIdle();
            co_return;
          }
        }
        // Without the closing segment the next lap begins at waypoint 0 straight away.
        currentPoint = 0;
        break;
      case LoopType::pingPong:
        tween.kill();
        if (repeat) {
          InitializePoints();
          repeat = false;
        } else {
          repeat = true;
          InitializePoints();
          std::reverse(wpPos.begin(), wpPos.end());
        }
        BuildTween();
        break;
      case LoopType::random:
        BuildRandomTour();
        break;
    }
  }
}
