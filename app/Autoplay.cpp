// The autoplay bot. Its aim works the way the bow does: a drag moves the offset point half a
// unit per pixel, the aim point glides a thousandth of the remaining way to it each held frame,
// the camera looks at the aim point and the arrow leaves from the held arrow along the view.
// So the bot picks a release frame, and every held frame moves the pointer to where the offset
// must be for the glide to end on the target, re-planned from what the level shows it.
#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "gameplay/CameraStraightAim.h"
#include "gameplay/GameManager.h"
#include "gameplay/UIManager.h"

namespace app {

namespace {

using Kind = engine::PointerEvent::Kind;

constexpr float kKeep = 0.999f;         // share of the remaining way the aim keeps per frame
constexpr float kPixelsPerUnit = 2.0f;  // the drag moves the offset half a unit per pixel
constexpr int kMinHold = 16;            // frames for a full draw, with a margin
constexpr int kMaxHold = 120;           // longer, and the target would have to be foreseen too far
constexpr float kTip = 0.44f;           // the arrow's collider reaches this far ahead of it
constexpr int kSettle = 12;             // frames to wait after a counted shot
constexpr int kTapEvery = 30;           // frames between taps on a board that blocks aiming
constexpr int kGiveUpShot = 600;        // frames to wait for a shot to be counted
constexpr int kNextLevelDelay = 90;     // frames the complete page is shown
constexpr int kGiveUpLevel = 6000;      // frames after which a level counts as lost
// Where the pointer may go, on the reference screen: clear of the header's buttons.
constexpr float kBoxLeft = 40, kBoxRight = 1240, kBoxBottom = 40, kBoxTop = 600;
const glm::vec2 kTapAt{640, 300};

GameManager* level() {
  GameManager* gm = GameManager::mee.get();
  return gm && gm->object().activeInHierarchy() ? gm : nullptr;
}

CameraStraightAim* aimOf(GameManager* gm) {
  return gm && gm->maincamera ? gm->maincamera->getComponent<CameraStraightAim>() : nullptr;
}

bool pageShowing(const engine::Ref<engine::SceneObject>& page) {
  return page && page->activeInHierarchy();
}

// Distance flown after each frame of flight, first frame first: fast, or slow speeding up.
float flown(int frames, bool slow) {
  if (!slow) return 150.0f / 60.0f * static_cast<float>(frames);
  float s = 0, v = 20;
  for (int i = 0; i < frames; ++i) {
    if (v < 120) v += v <= 49 ? 1 : 2;
    s += v / 60.0f;
  }
  return s;
}

int framesToFly(float distance, bool slow) {
  for (int j = 1; j < 600; ++j)
    if (flown(j, slow) + kTip >= distance) return j;
  return 600;
}

// The camera frame a look along `d` gives (the world's up kept as near as it can be).
void frameOf(const glm::vec3& d, glm::vec3& right, glm::vec3& up) {
  right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), d));
  up = glm::cross(d, right);
}

glm::vec3 colliderCentre(engine::SceneObject& o) {
  if (auto* c = o.getComponent<engine::Collider>()) return o.transform().transformPoint(c->center);
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (o.child(i)->activeInHierarchy() && o.child(i)->compareTag("Target"))
      return colliderCentre(*o.child(i));
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (o.child(i)->activeInHierarchy()) return colliderCentre(*o.child(i));
  return o.transform().position();
}

engine::SceneObject* firstTarget(engine::SceneObject& o) {
  if (!o.activeInHierarchy()) return nullptr;
  if (o.compareTag("Target") && o.getComponent<engine::Collider>()) return &o;
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (engine::SceneObject* t = firstTarget(*o.child(i))) return t;
  return nullptr;
}

bool within(const engine::SceneObject* o, const engine::SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

}  // namespace

Autoplay::Autoplay(engine::World& world, int lastLevel) : world_(world), lastLevel_(lastLevel) {}

engine::SceneObject* Autoplay::nextTarget() const {
  GameManager* gm = level();
  if (!gm) return nullptr;
  for (const auto& t : gm->Targets.HitObjects)
    if (t && t->activeInHierarchy()) return t.get();
  if (!gm->Targets.HitObjects.empty()) return nullptr;
  // A level won by score: any target of its arrangement scores, the first one standing first.
  engine::SceneObject* arrangement = gm->object().parent();
  return arrangement ? firstTarget(*arrangement) : nullptr;
}

glm::vec3 Autoplay::predict(int frames) const {
  if (seen_.empty()) return glm::vec3(0.0f);
  const glm::vec3 p0 = seen_[0];
  if (seen_.size() < 3) return p0;
  const glm::vec3 v = p0 - seen_[1];
  const glm::vec3 acc = p0 - 2.0f * seen_[1] + seen_[2];
  const float k = static_cast<float>(frames);
  return p0 + v * k + acc * (k * (k + 1) / 2.0f);
}

Autoplay::Shot Autoplay::plan(std::int64_t frame, std::int64_t release,
                              const engine::Pointer& pointer) const {
  Shot shot;
  GameManager* gm = level();
  CameraStraightAim* aim = aimOf(gm);
  if (!aim) return shot;
  const engine::Transform& cam = aim->transform();
  const glm::vec3 eye = cam.position();
  // The held arrow's place in the camera's frame; it turns with the camera.
  glm::vec3 held(0.0f);
  if (aim->inarrow) {
    const glm::vec3 rel = aim->inarrow->transform().position() - eye;
    held = {glm::dot(rel, cam.right()), glm::dot(rel, cam.up()), glm::dot(rel, cam.forward())};
  }
  const bool slow = gm->Targets.ArrowCount <= 2;
  const auto glides = static_cast<int>(release - frame);

  glm::vec3 d = cam.forward();
  int flight = 10;
  glm::vec3 at = predict(glides + flight);
  for (int i = 0; i < 6; ++i) {
    at = predict(glides + flight);
    d = glm::normalize(at - eye);
    for (int k = 0; k < 4; ++k) {
      glm::vec3 right, up;
      frameOf(d, right, up);
      d = glm::normalize(at - (eye + right * held.x + up * held.y));
    }
    glm::vec3 right, up;
    frameOf(d, right, up);
    const glm::vec3 origin = eye + right * held.x + up * held.y + d * held.z;
    flight = framesToFly(glm::dot(at - origin, d), slow);
  }

  const glm::vec3 a = aim->aimingpoint;
  const glm::vec3 o = aim->offsetaiming;
  if (d.z * (a.z - eye.z) <= 0.05f) return shot;  // behind the aim plane
  const glm::vec3 want = eye + d * ((a.z - eye.z) / d.z);
  const auto limits =
      CameraStraightAim::aimLimits(GameManager::selectedWorld, GameManager::lvlNumber);
  constexpr float kMargin = 0.05f;
  if (want.x < limits.xMin + kMargin || want.x > limits.xMax - kMargin ||
      want.y < limits.yMin + kMargin || want.y > limits.yMax - kMargin)
    return shot;
  const float qn = std::pow(kKeep, static_cast<float>(std::max(glides, 1)));
  const glm::vec2 o1 = (glm::vec2(want) - glm::vec2(a) * qn) / (1.0f - qn);
  const glm::vec2 scale = pointer.screenSize() / engine::Pointer::kReferenceSize;
  shot.reachable = true;
  shot.pointerTo = at_ + kPixelsPerUnit * (o1 - glm::vec2(o));
  const glm::vec2 lo = glm::vec2(kBoxLeft, kBoxBottom) * scale;
  const glm::vec2 hi = glm::vec2(kBoxRight, kBoxTop) * scale;
  shot.fits = shot.pointerTo.x >= lo.x && shot.pointerTo.x <= hi.x && shot.pointerTo.y >= lo.y &&
              shot.pointerTo.y <= hi.y;
  return shot;
}

void Autoplay::startLevel(std::int64_t frame) {
  GameManager* gm = level();
  level_ = GameManager::lvlNumber;
  if (played_ == 0) firstLevel_ = level_;
  arrowsAtStart_ = gm->Targets.ArrowCount;
  levelStart_ = frame;
  phase_ = Phase::Idle;
  waitUntil_ = frame + kSettle;
  target_ = nullptr;
  seen_.clear();
  gameManager_ = gm;
}

void Autoplay::endLevel(std::int64_t frame, bool won) {
  GameManager* gm = level();
  const int left = gm ? gm->Targets.ArrowCount : 0;
  const int used = std::max(0, arrowsAtStart_ - left);
  ++played_;
  won_ += won ? 1 : 0;
  arrowsUsed_ += used;
  frames_ += frame - levelStart_;
  lastPlayed_ = level_;
  engine::log::info("autoplay: level " + std::to_string(level_) + (won ? " won" : " lost") +
                    " with " + std::to_string(used) + " of " + std::to_string(arrowsAtStart_) +
                    " arrows in " + std::to_string(frame - levelStart_) + " frames");
  phase_ = Phase::Over;
  waitUntil_ = frame + kNextLevelDelay;
}

void Autoplay::track() {
  engine::SceneObject* t = nextTarget();
  if (t != target_.get()) {
    target_ = t;
    seen_.clear();
  }
  if (!t) return;
  seen_.insert(seen_.begin(), colliderCentre(*t));
  if (seen_.size() > 3) seen_.pop_back();
}

void Autoplay::idle(std::int64_t frame, engine::Pointer& pointer) {
  if (GameManager::paused) {
    // A board or a help page covers the level: tap it away, as a player would.
    if (frame - lastTap_ >= kTapEvery) {
      at_ = kTapAt * (pointer.screenSize() / engine::Pointer::kReferenceSize);
      pointer.push({Kind::Down, at_});
      pointer.push({Kind::Up, at_});
      lastTap_ = frame;
    }
    return;
  }
  if (frame < waitUntil_ || !target_ || seen_.size() < 3) return;
  const glm::vec2 scale = pointer.screenSize() / engine::Pointer::kReferenceSize;
  const glm::vec2 centre =
      glm::vec2((kBoxLeft + kBoxRight) / 2, (kBoxBottom + kBoxTop) / 2) * scale;
  for (int h = kMinHold; h <= kMaxHold; ++h) {
    // Planned from the middle of the screen, then pressed where the drag stays on it.
    at_ = centre;
    const Shot s = plan(frame, frame + h, pointer);
    const glm::vec2 drag = s.pointerTo - centre;
    const glm::vec2 room = glm::vec2(kBoxRight - kBoxLeft, kBoxTop - kBoxBottom) * scale;
    if (!s.reachable || std::abs(drag.x) > room.x || std::abs(drag.y) > room.y) continue;
    at_ = centre - drag * 0.5f;
    pointer.push({Kind::Down, at_});
    release_ = frame + h;
    phase_ = Phase::Holding;
    return;
  }
}

void Autoplay::hold(std::int64_t frame, engine::Pointer& pointer) {
  if (frame >= release_) {
    // Let go only along a clear line: something passing in front waits for its way out.
    GameManager* gm = level();
    CameraStraightAim* aim = aimOf(gm);
    bool clear = true;
    if (aim && aim->inarrow && target_) {
      const auto hit = world_.system<engine::PhysicsSystem>().raycast(
          aim->inarrow->transform().position(), aim->transform().forward());
      clear = !hit || !hit->object || within(hit->object, target_.get()) ||
              hit->object->name() == "TimeUpTrigger" || hit->object->compareTag("respawnCube") ||
              hit->object->compareTag("failObj");
    }
    if (!clear && frame < release_ + 240) {
      ++release_;
    } else {
      pointer.push({Kind::Up, at_});
      arrowsBeforeShot_ = gm ? gm->Targets.ArrowCount : 0;
      phase_ = Phase::Flying;
      waitUntil_ = frame + kGiveUpShot;
      return;
    }
  }
  const Shot s = plan(frame, release_, pointer);
  const glm::vec2 scale = pointer.screenSize() / engine::Pointer::kReferenceSize;
  const glm::vec2 to = glm::clamp(s.pointerTo, glm::vec2(kBoxLeft, kBoxBottom) * scale,
                                  glm::vec2(kBoxRight, kBoxTop) * scale);
  if (to != at_) {
    at_ = to;
    pointer.push({Kind::Move, at_});
  }
}

void Autoplay::poll(std::int64_t frame, engine::Pointer& pointer) {
  if (finished_) return;
  GameManager* gm = level();
  if (phase_ == Phase::Over) {
    if (frame < waitUntil_) return;
    if (level_ >= lastLevel_) {
      finished_ = true;
      engine::log::info(summary());
      return;
    }
    // On to the next level, as the replay button reloads a level with a new number.
    GameManager::lvlNumber = level_ + 1;
    GameManager::isCameFromStarting = true;
    world_.requestScene(world_.sceneName());
    gameManager_ = nullptr;
    phase_ = Phase::Idle;
    return;
  }
  if (!gm || !aimOf(gm)) return;  // no level running: menus are someone else's
  if (gm != gameManager_.get()) startLevel(frame);
  track();

  if (UIManager::obj && pageShowing(UIManager::obj->Complete)) {
    endLevel(frame, true);
    return;
  }
  if (UIManager::obj && pageShowing(UIManager::obj->Fail)) {
    endLevel(frame, false);
    return;
  }
  if (frame - levelStart_ > kGiveUpLevel && phase_ != Phase::Holding) {
    endLevel(frame, false);
    return;
  }
  switch (phase_) {
    case Phase::Idle:
      if (gm->Targets.ArrowCount <= 0) {
        endLevel(frame, false);
        return;
      }
      idle(frame, pointer);
      break;
    case Phase::Holding:
      hold(frame, pointer);
      break;
    case Phase::Flying:
      if (gm->Targets.ArrowCount < arrowsBeforeShot_ || frame >= waitUntil_) {
        phase_ = Phase::Idle;
        waitUntil_ = frame + kSettle;
      }
      break;
    case Phase::Over:
      break;
  }
}

std::string Autoplay::summary() const {
  return "autoplay: won " + std::to_string(won_) + " of " + std::to_string(played_) + " levels (" +
         std::to_string(firstLevel_) + " to " + std::to_string(lastPlayed_) + "), " +
         std::to_string(arrowsUsed_) + " arrows used, " + std::to_string(frames_) + " frames";
}

}  // namespace app
