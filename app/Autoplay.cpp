// The autoplay bot. Its aim works the way the bow does: a drag moves the offset point half a
// unit per pixel, the aim point glides a thousandth of the remaining way to it each held frame,
// the camera looks at the aim point and the arrow leaves from the held arrow along the view.
// So the bot picks a release frame, and every held frame moves the pointer to where the offset
// must be for the glide to end on the target, re-planned from what the level shows it.
#include "app/Autoplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/view/Camera.h"
#include "gameplay/CameraStraightAim.h"
#include "gameplay/GameManager.h"
#include "gameplay/Header.h"
#include "gameplay/UIManager.h"
#include "progression/SaveMe.h"
#include "shell/PrefKeys.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {

namespace {

// Live heap bytes, as a soak reads its memory: under ASan its allocator's own count, which
// leaves out the quarantine of freed blocks that the process's size includes.
std::string heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  const double bytes = static_cast<double>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
  const double bytes = static_cast<double>(mallinfo2().uordblks);
#else
  const double bytes = 0;  // no count to read here
#endif
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024.0));
  return text;
}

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
constexpr float kSpare = 0.8f;          // share of the screen a planned drag may span
constexpr float kFarOffset = 60.0f;     // an offset this far from the aim wants a regrip
constexpr int kGripFrames = 3;          // a regrip lets go well before the draw is full
constexpr int kPatience = 600;          // frames to wait for a sure shot before taking any
constexpr int kBlockedWait = 60;        // frames a drawn bow waits for a clear line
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

constexpr int kLongestFlight = 600;

// Distance flown after each frame of flight, first frame first: fast, or slow speeding up.
struct Flight {
  std::array<float, kLongestFlight> fast{}, slow{};
  Flight() {
    float s = 0, v = 20;
    for (int i = 0; i < kLongestFlight; ++i) {
      if (v < 120) v += v <= 49 ? 1 : 2;
      s += v / 60.0f;
      slow[static_cast<std::size_t>(i)] = s;
      fast[static_cast<std::size_t>(i)] = 150.0f / 60.0f * static_cast<float>(i + 1);
    }
  }
};

int framesToFly(float distance, bool slow) {
  static const Flight table;
  const auto& flown = slow ? table.slow : table.fast;
  const auto it = std::lower_bound(flown.begin(), flown.end(), distance - kTip);
  return static_cast<int>(it - flown.begin()) + 1;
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

void allTargets(engine::SceneObject& o, std::vector<engine::SceneObject*>& out) {
  if (!o.activeInHierarchy()) return;
  if (o.compareTag("Target") && o.getComponent<engine::Collider>()) out.push_back(&o);
  for (std::size_t i = 0; i < o.childCount(); ++i) allTargets(*o.child(i), out);
}

void tagged(engine::SceneObject& o, const char* tag, std::vector<engine::SceneObject*>& out) {
  if (o.compareTag(tag) && o.getComponent<engine::Collider>()) out.push_back(&o);
  for (std::size_t i = 0; i < o.childCount(); ++i) tagged(*o.child(i), tag, out);
}

float distanceToSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::distance(p, a + ab * t);
}

bool within(const engine::SceneObject* o, const engine::SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

}  // namespace

Autoplay::Autoplay(engine::World& world, int lastLevel, int rounds, bool byEye)
    : world_(world), lastLevel_(lastLevel), rounds_(std::max(rounds, 1)), byEye_(byEye) {}

std::vector<engine::SceneObject*> Autoplay::candidates() const {
  std::vector<engine::SceneObject*> out;
  GameManager* gm = level();
  if (!gm) return out;
  for (const auto& t : gm->_hittargets)
    if (t && t->activeInHierarchy()) out.push_back(t.get());
  if (!gm->Targets.HitObjects.empty()) return out;
  // A level won by score: any target of its arrangement scores.
  if (engine::SceneObject* arrangement = gm->object().parent()) allTargets(*arrangement, out);
  return out;
}

AutoplayForecast* Autoplay::forecastOf(const engine::SceneObject* target) {
  for (auto& w : watched_)
    if (w.target.get() == target) return &w.forecast;
  return nullptr;
}

Autoplay::Shot Autoplay::plan(std::int64_t frame, std::int64_t release,
                              const AutoplayForecast& target, bool pressing) const {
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
  glm::vec3 at = target.at(glides + flight);
  for (int i = 0; i < 6; ++i) {
    at = target.at(glides + flight);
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
  shot.horizon = glides + flight;
  shot.meets = at;

  const glm::vec3 o = aim->offsetaiming;
  glm::vec3 a = aim->aimingpoint;
  int moves = glides;
  if (pressing) {
    // The press frame grips where the pointer is: its glide still goes to the old offset.
    a += (o - a) * (1.0f - kKeep);
    --moves;
  }
  if (d.z * (a.z - eye.z) <= 0.05f) return shot;  // behind the aim plane
  const glm::vec3 want = eye + d * ((a.z - eye.z) / d.z);
  const auto limits =
      CameraStraightAim::aimLimits(GameManager::selectedWorld, GameManager::lvlNumber);
  constexpr float kMargin = 0.05f;
  if (want.x < limits.xMin + kMargin || want.x > limits.xMax - kMargin ||
      want.y < limits.yMin + kMargin || want.y > limits.yMax - kMargin)
    return shot;
  const float qn = std::pow(kKeep, static_cast<float>(std::max(moves, 1)));
  const glm::vec2 o1 = (glm::vec2(want) - glm::vec2(a) * qn) / (1.0f - qn);
  shot.reachable = true;
  shot.pointerTo = at_ + kPixelsPerUnit * (o1 - glm::vec2(o));
  return shot;
}

std::optional<int> Autoplay::holdFor(std::int64_t frame, const AutoplayForecast& target,
                                     bool sureOnly, const engine::Pointer& pointer) {
  const glm::vec2 scale = pointer.screenSize() / engine::Pointer::kReferenceSize;
  const glm::vec2 centre =
      glm::vec2((kBoxLeft + kBoxRight) / 2, (kBoxBottom + kBoxTop) / 2) * scale;
  const glm::vec2 room = glm::vec2(kBoxRight - kBoxLeft, kBoxTop - kBoxBottom) * scale;
  // The shortest hold first: the less far ahead a moving target must be foreseen, the better.
  for (int h = kMinHold; h <= kMaxHold; ++h) {
    at_ = centre;
    const Shot s = plan(frame, frame + h, target, true);
    if (!s.reachable || (sureOnly && (!target.sure(s.horizon) || passesAnEnd(target, s.meets))))
      continue;
    // Something standing (or passing) in the way now: a later meeting may be clear of it.
    if (const CameraStraightAim* aim = aimOf(level());
        aim && aim->inarrow && !lineClear(aim->inarrow->transform().position(), s.meets))
      continue;
    // Planned from the middle of the screen, then pressed where the drag stays on it.
    const glm::vec2 drag = s.pointerTo - centre;
    // With room to spare, for the corrections of the frames to come.
    if (std::abs(drag.x) > kSpare * room.x || std::abs(drag.y) > kSpare * room.y) continue;
    at_ = centre - drag * 0.5f;
    return h;
  }
  return std::nullopt;
}

void Autoplay::startLevel(std::int64_t frame) {
  GameManager* gm = level();
  level_ = GameManager::lvlNumber;
  if (played_ == 0) firstLevel_ = level_;
  arrowsAtStart_ = gm->Targets.ArrowCount;
  levelStart_ = frame;
  phase_ = Phase::Idle;
  waitUntil_ = frame + kSettle;
  lastShot_ = frame;
  target_ = nullptr;
  watched_.clear();
  ends_.clear();
  std::vector<engine::SceneObject*> ends;
  if (engine::SceneObject* arrangement = gm->object().parent())
    tagged(*arrangement, "respawnCube", ends);
  for (engine::SceneObject* e : ends) ends_.emplace_back(e);
  offersAtStart_ = SaveMe::mee ? SaveMe::mee->openCount : 0;
  gameManager_ = gm;
  drawn_.forget();
  hand_.reset();
  levelShots_ = levelHits_ = 0;
}

void Autoplay::endLevel(std::int64_t frame, bool won) {
  // The shot that ended it is counted as the level ends.
  if (phase_ == Phase::Flying) {
    watchShot();
    countShot();
  }
  GameManager* gm = level();
  const int left = gm ? gm->Targets.ArrowCount : 0;
  const int used = std::max(0, arrowsAtStart_ - left);
  ++played_;
  won_ += won ? 1 : 0;
  arrowsUsed_ += used;
  frames_ += frame - levelStart_;
  lastPlayed_ = level_;
  // The complete page has stored the outcome by now: what the store holds after it.
  auto& store = engine::prefs();
  engine::log::info(
      "autoplay: level " + std::to_string(level_) + (won ? " won" : " lost") + " with " +
      std::to_string(used) + " of " + std::to_string(arrowsAtStart_) + " arrows in " +
      std::to_string(frame - levelStart_) +
      " frames; stored: " + std::to_string(store.getInt(PrefKeys::kCoins, 0)) +
      " coins, total score " + std::to_string(store.getInt(PrefKeys::kTotalScore, 0)) + "; " +
      std::to_string(levelHits_) + " hits of " + std::to_string(levelShots_) + " shots");
  phase_ = Phase::Over;
  waitUntil_ = frame + kNextLevelDelay;
}

void Autoplay::track() {
  // A paused game holds every motion: a frame without motion would read as a stop.
  if (world_.time().timeScale <= 0.0f) return;
  // Nor is the wait for play to begin, when vehicles stand at their start.
  if (GameManager::waitingToBegin()) return;
  const std::vector<engine::SceneObject*> now = candidates();
  std::erase_if(watched_, [&](const Watched& w) {
    return !w.target || std::find(now.begin(), now.end(), w.target.get()) == now.end();
  });
  for (engine::SceneObject* t : now) {
    AutoplayForecast* f = forecastOf(t);
    if (!f) {
      watched_.push_back({t, {}});
      f = &watched_.back().forecast;
    }
    if (!byEye_) {
      f->observe(colliderCentre(*t));
    } else if (const auto box = drawn_.of(*t)) {
      f->observe(box->centre());  // where it is drawn, as a player follows it
    }
  }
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
  // A tap still going through would hold this press back a frame and spoil its timing.
  if (frame < waitUntil_ || pointer.pendingEvents() > 0 || pointer.held()) return;
  if (byEye_) {
    eyeIdle(frame, pointer);
    return;
  }
  // The first target in the level's order that can be hit for sure now; a target whose motion
  // is not learnt yet waits, unless nothing else has been possible for a long while.
  const bool anyShot = frame - lastShot_ > kPatience;
  for (bool sureOnly : {true, false}) {
    if (!sureOnly && !anyShot) break;
    for (engine::SceneObject* t : candidates()) {
      const AutoplayForecast* f = forecastOf(t);
      if (!f || f->sightings() < 3) continue;
      if (const auto h = holdFor(frame, *f, sureOnly, pointer)) {
        pointer.push({Kind::Down, at_});
        target_ = t;
        release_ = frame + *h;
        lastShot_ = frame;
        phase_ = Phase::Holding;
        return;
      }
    }
  }
  regrip(frame, pointer);
}

void Autoplay::regrip(std::int64_t frame, engine::Pointer& pointer) {
  // Every shot leaves the offset where its drag ended, far out for a quick one; after a few the
  // screen is too small for the next drag. So the bot does what a player does: a short grip and
  // drag that brings the offset back near the aim, let go before the draw is full, so nothing
  // flies.
  const CameraStraightAim* aim = aimOf(level());
  if (!aim) return;
  const glm::vec2 far = glm::vec2(aim->offsetaiming - aim->aimingpoint);
  if (std::abs(far.x) < kFarOffset && std::abs(far.y) < kFarOffset) return;
  const glm::vec2 scale = pointer.screenSize() / engine::Pointer::kReferenceSize;
  const glm::vec2 centre =
      glm::vec2((kBoxLeft + kBoxRight) / 2, (kBoxBottom + kBoxTop) / 2) * scale;
  const glm::vec2 room = kSpare * glm::vec2(kBoxRight - kBoxLeft, kBoxTop - kBoxBottom) * scale;
  const glm::vec2 drag = glm::clamp(-kPixelsPerUnit * far, -room, room);
  at_ = centre - drag * 0.5f;
  pointer.push({Kind::Down, at_});
  at_ = centre + drag * 0.5f;
  release_ = frame + kGripFrames;
  phase_ = Phase::Regrip;
}

bool Autoplay::passesAnEnd(const AutoplayForecast& target, const glm::vec3& meets) const {
  if (target.period() > 0) return false;  // its rounds, jumps back included, are known
  constexpr float kReach = 3.0f;          // a vehicle's half length, and some
  for (const auto& end : ends_) {
    if (!end) continue;
    const auto* box = end->getComponent<engine::Collider>();
    const glm::vec3 size = box->size * end->transform().lossyScale();
    const float r = 0.5f * std::max({size.x, size.y, size.z});
    if (distanceToSegment(end->transform().transformPoint(box->center), target.now(), meets) <
        r + kReach)
      return true;
  }
  return false;
}

bool Autoplay::lineClear(const glm::vec3& from, const glm::vec3& to) const {
  const float distance = glm::distance(from, to);
  if (distance < 1e-3f) return true;
  const auto hit = world_.system<engine::PhysicsSystem>().raycast(from, (to - from) / distance);
  // A moving target is led: the line passes where it will be, and what lies beyond is no bar.
  constexpr float kBeyond = 1.0f;
  if (!hit || !hit->object || glm::distance(hit->point, from) > distance - kBeyond) return true;
  if (hit->object->name() == "TimeUpTrigger" || hit->object->compareTag("respawnCube") ||
      hit->object->compareTag("failObj"))
    return true;
  // Another target of the level in the way is as good a shot.
  for (engine::SceneObject* t : candidates())
    if (within(hit->object, t)) return true;
  return false;
}

void Autoplay::hold(std::int64_t frame, engine::Pointer& pointer) {
  if (byEye_) {
    eyeHold(frame, pointer);
    return;
  }
  const AutoplayForecast* f = forecastOf(target_.get());
  if (frame >= release_) {
    // Let go only along a clear line: something passing in front waits for its way out, the
    // aim kept on the target meanwhile.
    const Shot now = f ? plan(frame, frame, *f) : Shot{};
    const CameraStraightAim* aim = aimOf(level());
    bool clear = true;
    if (f && aim && aim->inarrow) {
      const glm::vec3 from = aim->inarrow->transform().position();
      clear = lineClear(from, from + aim->transform().forward() * glm::distance(from, now.meets));
    }
    if (!clear && frame < lastShot_ + kMaxHold + kBlockedWait) {
      ++release_;
    } else {
      letGo(frame, pointer);
      return;
    }
  }
  if (!f) return;  // the target went (burst by a shot at another): let go where it is
  const Shot s = plan(frame, release_, *f);
  const glm::vec2 scale = pointer.screenSize() / engine::Pointer::kReferenceSize;
  const glm::vec2 to = glm::clamp(s.pointerTo, glm::vec2(kBoxLeft, kBoxBottom) * scale,
                                  glm::vec2(kBoxRight, kBoxTop) * scale);
  if (s.reachable && to != at_) {
    at_ = to;
    pointer.push({Kind::Move, at_});
  }
}

void Autoplay::poll(std::int64_t frame, engine::Pointer& pointer) {
  if (finished_) return;
  GameManager* gm = level();
  if (phase_ == Phase::Over) {
    if (frame < waitUntil_) return;
    int next = level_ + 1;
    if (level_ >= lastLevel_) {
      ++round_;
      if (rounds_ > 1)
        engine::log::info("autoplay: round " + std::to_string(round_) + " of " +
                          std::to_string(rounds_) + " over; " + summary() + "; heap in use " +
                          heapInUse());
      if (round_ >= rounds_) {
        finished_ = true;
        engine::log::info(summary());
        return;
      }
      next = firstLevel_;  // a soak goes round again
    }
    // On to the next level, as the replay button reloads a level with a new number.
    GameManager::lvlNumber = next;
    GameManager::isCameFromStarting = true;
    world_.requestScene(world_.sceneName());
    left_ = gameManager_;  // a level scene that could not be opened again leaves it in place
    gameManager_ = nullptr;
    phase_ = Phase::Idle;
    return;
  }
  if (!gm || !aimOf(gm)) return;  // no level running: menus are someone else's
  // Only a level newly opened counts: the one just played, still there, is not the next.
  if (gm == left_.get()) return;
  if (gm != gameManager_.get()) startLevel(frame);
  track();

  if (UIManager::obj && pageShowing(UIManager::obj->Complete)) {
    endLevel(frame, true);
    return;
  }
  // The continue offer (out of arrows or out of time) means the level was not won within its
  // arrows; the run goes on to the next level rather than waiting on the offer.
  if ((UIManager::obj && pageShowing(UIManager::obj->Fail)) ||
      (SaveMe::mee && SaveMe::mee->openCount > offersAtStart_)) {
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
    case Phase::Regrip:
      if (frame >= release_) {
        pointer.push({Kind::Up, at_});
        phase_ = Phase::Idle;
        waitUntil_ = frame + kSettle;  // the bow relaxes
      } else if (frame == release_ - kGripFrames + 1) {
        pointer.push({Kind::Move, at_});
      }
      break;
    case Phase::Flying:
      watchShot();
      if (gm->Targets.ArrowCount < arrowsBeforeShot_ || frame >= waitUntil_) {
        countShot();
        phase_ = Phase::Idle;
        waitUntil_ = frame + kSettle;
      }
      break;
    case Phase::Over:
      break;
  }
}

std::string Autoplay::summary() const {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.2f", shots_ > 0 ? static_cast<double>(hits_) / shots_ : 0.0);
  return std::string(byEye_ ? "autoplay by eye" : "autoplay") + ": won " + std::to_string(won_) +
         " of " + std::to_string(played_) + " levels (" + std::to_string(firstLevel_) + " to " +
         std::to_string(lastPlayed_) + "), " + std::to_string(arrowsUsed_) + " arrows used, " +
         std::to_string(frames_) + " frames, " + std::to_string(hits_) + " hits of " +
         std::to_string(shots_) + " shots (" + rate + " a shot)";
}

void Autoplay::letGo(std::int64_t frame, engine::Pointer& pointer) {
  pointer.push({Kind::Up, at_});
  GameManager* gm = level();
  arrowsBeforeShot_ = gm ? gm->Targets.ArrowCount : 0;
  shotScore_.clear();
  phase_ = Phase::Flying;
  waitUntil_ = frame + kGiveUpShot;
}

void Autoplay::countShot() {
  ++shots_;
  ++levelShots_;
  if (!shotScore_.empty() && shotScore_ != "missed") {
    ++hits_;
    ++levelHits_;
  }
}

void Autoplay::watchShot() {
  // The score pop-up says at the arrow's first contact what it struck, "missed" or the points.
  const UIManager* ui = UIManager::obj.get();
  if (ui && ui->DisplayScore && ui->DisplayScore->object().activeInHierarchy())
    shotScore_ = ui->DisplayScore->text;
}

// ---- by eye ----------------------------------------------------------------------------------

namespace {

constexpr int kEyeLongestHold = 900;  // a draw that finds nothing in this long lets go
constexpr int kFullDrawFrames = 14;
constexpr int kLookAgain = 120;    // frames before a target out of reach is tried again
constexpr float kOnTarget = 0.3f;  // share of a target's drawn half size the crosshair may be off

const engine::Camera* lensOf(const CameraStraightAim* aim) {
  return aim ? aim->object().getComponent<engine::Camera>() : nullptr;
}

// A player's feel for the bow: a drag moves the glide point half a unit a pixel, the view glides
// a thousandth of the way each frame, and the glide point lies about ten metres ahead.
CrosshairHand feltHand(const engine::Camera& lens, const engine::World& world) {
  const auto* cameras = world.findSystem<engine::CameraSystem>();
  const float height = cameras ? cameras->screen().height : 720.0f;
  const float focal = 0.5f * height / std::tan(glm::radians(lens.fieldOfView) * 0.5f);
  const float perUnit = focal / 10.0f;
  return CrosshairHand(perUnit * 0.5f * 0.001f, perUnit * 0.5f);
}

constexpr float kRegripAt = 80.0f;  // pixels of wind-up worth a short grip to take back

}  // namespace

engine::SceneObject* Autoplay::eyeChoice(std::int64_t frame) {
  const bool anyShot = frame - lastShot_ > kPatience;
  const auto out = [&](const engine::SceneObject* t) {
    return std::any_of(outOfReach_.begin(), outOfReach_.end(),
                       [&](const auto& r) { return r.get() == t; });
  };
  // What moves first: it may get away, the rest will wait.
  for (bool moving : {true, false})
    for (bool sureOnly : {true, false}) {
      if (!sureOnly && !anyShot) continue;
      for (engine::SceneObject* t : candidates()) {
        const AutoplayForecast* f = forecastOf(t);
        if (!f || f->sightings() < 3 || f->moving() != moving || out(t)) continue;
        if (sureOnly && !f->sure(kEyeLongestHold / 6)) continue;
        return t;
      }
    }
  return nullptr;
}

void Autoplay::eyeIdle(std::int64_t frame, engine::Pointer& pointer) {
  const CameraStraightAim* aim = aimOf(level());
  const engine::Camera* lens = lensOf(aim);
  if (!lens) return;
  outOfReach_.clear();
  if (!hand_) hand_ = feltHand(*lens, world_);
  const glm::vec2 scale = pointer.screenSize() / engine::Pointer::kReferenceSize;
  const glm::vec2 centre =
      glm::vec2((kBoxLeft + kBoxRight) / 2, (kBoxBottom + kBoxTop) / 2) * scale;
  if (glm::length(hand_->windup()) > kRegripAt) {
    // Dragged on past where the view could follow: a short grip, let go before the draw is
    // full, takes it back, as a player pulls back from the edge.
    const glm::vec2 room = kSpare * glm::vec2(kBoxRight - kBoxLeft, kBoxTop - kBoxBottom) * scale;
    const glm::vec2 drag = glm::clamp(-hand_->windup(), -room, room);
    at_ = centre - drag * 0.5f;
    pointer.push({Kind::Down, at_});
    at_ = centre + drag * 0.5f;
    hand_->takeBack(drag);
    release_ = frame + kGripFrames;
    phase_ = Phase::Regrip;
    return;
  }
  engine::SceneObject* t = eyeChoice(frame);
  if (!t) return;
  at_ = centre;
  pointer.push({Kind::Down, at_});
  target_ = t;
  hand_->beginDraw();
  lastMeets_.reset();
  lastStill_.reset();
  pressed_ = frame;
  lastShot_ = frame;
  phase_ = Phase::Holding;
}

void Autoplay::eyeHold(std::int64_t frame, engine::Pointer& pointer) {
  GameManager* gm = level();
  const CameraStraightAim* aim = aimOf(gm);
  const engine::Camera* lens = lensOf(aim);
  const Header* header = Header::obj.get();
  if (!lens || !header || !header->aimer || !hand_ || frame - pressed_ > kEyeLongestHold) {
    letGo(frame, pointer);
    return;
  }
  const std::vector<engine::SceneObject*> now = candidates();
  if (!target_ || std::find(now.begin(), now.end(), target_.get()) == now.end()) {
    // It went (burst by another shot), or was out of reach: another, in the same draw. With
    // none to go for the bow stays drawn, which costs nothing, and what was out of reach is
    // looked at again now and then, since things move.
    if ((frame - pressed_) % kLookAgain == 0) outOfReach_.clear();
    target_ = eyeChoice(frame);
    lastMeets_.reset();
    if (!target_) return;
  }
  // Until the draw is full there is no crosshair to go by.
  if (!header->aimer->activeInHierarchy()) {
    if (frame - pressed_ > 3 * kFullDrawFrames) letGo(frame, pointer);
    return;
  }
  const glm::vec2 mark(header->aimer->transform().position());
  const AutoplayForecast* f = forecastOf(target_.get());
  const auto box = drawn_.of(*target_);
  const auto seen = box ? onScreen(*box, *lens) : std::nullopt;
  if (!f || !seen) {
    outOfReach_.emplace_back(target_.get());
    target_ = nullptr;
    return;
  }
  // Where it will be when the arrow gets there: as far ahead as the arrow takes to fly to it,
  // slow for the last two arrows, as the counter shows.
  const glm::vec3 eye = lens->transform().position();
  const bool slow = gm->Targets.ArrowCount <= 2;
  int flight = framesToFly(glm::distance(eye, f->at(1)), slow);
  flight = framesToFly(glm::distance(eye, f->at(1 + flight)), slow);
  const glm::vec3 meets = f->at(1 + flight);
  const glm::vec3 ahead = lens->worldToScreenPoint(meets);
  if (ahead.z <= 0.05f) {
    outOfReach_.emplace_back(target_.get());
    target_ = nullptr;
    return;
  }
  // The drawn centre, moved on by the way the target goes.
  const glm::vec2 point =
      seen->centre + (glm::vec2(ahead) - glm::vec2(lens->worldToScreenPoint(f->now())));
  // How the target goes on the screen, and how the crosshair sweeps over the still scene: the
  // scene slides the other way as the view turns.
  const glm::vec2 pointSpeed =
      lastMeets_ ? glm::vec2(ahead) - glm::vec2(lens->worldToScreenPoint(*lastMeets_))
                 : glm::vec2(0.0f);
  lastMeets_ = meets;
  // What lay under the middle of the view last frame, and where it shows now.
  const glm::vec2 middle(lens->worldToScreenPoint(eye + lens->transform().forward() * 100.0f));
  const glm::vec2 sweep =
      lastStill_ ? middle - glm::vec2(lens->worldToScreenPoint(still_)) : glm::vec2(0.0f);
  still_ = eye + lens->transform().forward() * 100.0f;
  lastStill_ = middle;

  const float tolerance = std::clamp(kOnTarget * std::min(seen->half.x, seen->half.y), 1.0f, 12.0f);
  if (glm::distance(mark, point) <= tolerance) {
    // The crosshair shows what the line meets first: something nearer than the target is in
    // the way, and the arrow would stop there.
    const CameraStraightAim::AimLine line = aim->arrowLine();
    bool clear = !line.struck || glm::distance(eye, line.point) > glm::distance(eye, meets) - 1.0f;
    for (engine::SceneObject* t : now) clear = clear || within(line.struck, t);
    if (clear) {
      letGo(frame, pointer);
      return;
    }
  }

  const glm::vec2 scale = pointer.screenSize() / engine::Pointer::kReferenceSize;
  const glm::vec2 to =
      glm::clamp(at_ + hand_->drag(point - mark, sweep, pointSpeed),
                 glm::vec2(kBoxLeft, kBoxBottom) * scale, glm::vec2(kBoxRight, kBoxTop) * scale);
  hand_->moved(to - at_);
  if (to != at_) {
    at_ = to;
    pointer.push({Kind::Move, at_});
  }
  if (hand_->stuck()) {
    // The view will not turn that far: another target, in the same draw.
    outOfReach_.emplace_back(target_.get());
    target_ = nullptr;
  }
}

}  // namespace app
