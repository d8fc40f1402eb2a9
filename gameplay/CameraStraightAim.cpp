// Draw and aim. Every step runs once per rendered frame by design: the draw speed, the relax
// speed and the aim glide are counted in frames, not seconds.
#include "gameplay/CameraStraightAim.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/view/Camera.h"
#include "engine/view/MeshRenderer.h"
#include "gameplay/Arrow.h"
#include "gameplay/GameManager.h"
#include "gameplay/Header.h"
#include "gameplay/UIManager.h"
#include "shell/AudioClipManager.h"

namespace {

constexpr float kLean = 13.0f;         // the body's forward lean while drawing, degrees
constexpr int kDrawStep = 4;           // counts per drawing frame
constexpr int kRelaxStep = 5;          // counts per frame when let go early
constexpr int kFull = 55;              // above this the draw is full
constexpr float kClipFrames = 60.0f;   // the draw clip spans this many counts
constexpr float kDragScale = 0.5f;     // world units per pixel of drag
constexpr float kGlide = 0.001f;       // share of the remaining way the aim glides per frame
constexpr float kAimDistance = 10.0f;  // the aim point starts this far in front of the camera
constexpr float kAimLow = 2.0f, kAimHigh = 12.0f;
constexpr float kFarAlong = 500.0f;    // where the crosshair goes when the line meets nothing
constexpr int kMostPassedThrough = 8;  // volumes an arrow flies through, looked past

struct AimRange {
  float min, max;
};

// Horizontal limits of the aim point in the forest world, by level number.
constexpr std::array kForestLeft{3,  4,  8,  13, 14, 15, 16, 17, 20, 23, 25, 26, 27, 28, 29, 30,
                                 31, 34, 35, 36, 38, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50};
constexpr std::array kForestMiddle{1, 2, 5, 6, 10, 11, 18, 21, 22, 32, 39};
constexpr std::array kForestCity{7, 9, 12, 19, 24, 33, 37};

template <std::size_t N>
bool listed(const std::array<int, N>& set, int level) {
  return std::find(set.begin(), set.end(), level) != set.end();
}

// World 1 picks its range by level: the three lists share no number and together cover 1 to 50.
// Level 7, for example, is in kForestCity and gets -10 to 3. No value means x is not limited.
std::optional<AimRange> aimRange(int world, int level) {
  if (world == 2) return AimRange{-10, 10};
  if (world != 1) return std::nullopt;
  if (listed(kForestLeft, level)) return AimRange{-30, -10};
  if (listed(kForestMiddle, level)) return AimRange{-10, 10};
  if (listed(kForestCity, level)) return AimRange{-10, 3};
  return std::nullopt;
}

void play(InGameSounds id) {
  if (AudioClipManager* sound = AudioClipManager::Instance()) sound->Play(id, 1.0f);
}

void showAimer(bool on) {
  if (Header* header = Header::obj.get()) on ? header->ShowAimer() : header->HideAimer();
}

}  // namespace

void CameraStraightAim::describe(engine::ClassBuilder& c) {
  c.field("righthand", &CameraStraightAim::righthand);
  c.field("threadpoint", &CameraStraightAim::threadpoint);
  c.field("baseobject", &CameraStraightAim::baseobject);
  c.field("inarrow", &CameraStraightAim::inarrow);
  c.field("arrowprefab", &CameraStraightAim::arrowprefab);
  c.field("passingarrow", &CameraStraightAim::passingarrow);
  c.field("bowanim", &CameraStraightAim::bowanim);
  c.field("currentframe", &CameraStraightAim::currentframe);
  c.field("started", &CameraStraightAim::started);
  c.field("aimingpoint", &CameraStraightAim::aimingpoint);
  c.field("offsetaiming", &CameraStraightAim::offsetaiming);
  c.field("initbasepos", &CameraStraightAim::initbasepos);
  c.field("init", &CameraStraightAim::init);
  c.field("diff", &CameraStraightAim::diff);
  c.method("StartPull", &CameraStraightAim::StartPull);
}

void CameraStraightAim::start() {
  if (engine::SceneObject* body = baseobject.get()) {
    // Must be read before setBodyLean, which builds the lean from these y and z angles and puts
    // the body back to them after the shot.
    initbasepos = body->transform().localEulerAngles();
    setBodyLean(true);
    dressArcher(*body);
  } else {
    engine::log::warning("CameraStraightAim: no archer body (baseobject)");
  }
  aimingpoint = transform().position() + kAimDistance * transform().forward();
  // Target and aim start equal, so the view does not glide until a drag moves the target.
  offsetaiming = aimingpoint;
  if (inarrow) {
    if (auto* look = inarrow->getComponent<engine::MeshRenderer>()) look->setEnabled(true);
  } else {
    engine::log::warning("CameraStraightAim: no held arrow (inarrow)");
  }
  showAimer(false);
}

void CameraStraightAim::dressArcher(engine::SceneObject& body) {
  const UIManager* ui = UIManager::obj.get();
  if (!ui) {
    engine::log::warning("CameraStraightAim: no UIManager with archer materials");
    return;
  }
  const int who = GameManager::selectedCharacter;
  // Characters count from 1 and materials from 0: with three materials, character 3 takes index 2,
  // while 0 or 4 is refused and the archer keeps its look.
  if (who < 1 || who > static_cast<int>(ui->charMaterial.size())) {
    engine::log::error("CameraStraightAim: no archer material for character " +
                       std::to_string(who) + " (the scene has " +
                       std::to_string(ui->charMaterial.size()) +
                       "); the archer keeps the look it was made with");
    return;
  }
  engine::SceneObject* figure = body.childCount() > 0 ? body.child(0) : nullptr;
  engine::SceneObject* skin = figure && figure->childCount() > 0 ? figure->child(0) : nullptr;
  auto* look = skin ? skin->getComponent<engine::MeshRenderer>() : nullptr;
  if (!look) {
    engine::log::warning("CameraStraightAim: \"" + body.path() +
                         "\" has no mesh at child 0 of child 0 to dress");
    return;
  }
  ui->charMaterial[static_cast<std::size_t>(who - 1)].applyTo(*look);
}

void CameraStraightAim::setBodyLean(bool drawing) {
  if (engine::SceneObject* body = baseobject.get())
    body->transform().setLocalEulerAngles(drawing ? glm::vec3(kLean, initbasepos.y, initbasepos.z)
                                                  : initbasepos);
}

CameraStraightAim::AimLimits CameraStraightAim::aimLimits(int world, int level) {
  // An open side becomes the largest float, so update() can clamp x in every level without a
  // special case.
  constexpr float kOpen = std::numeric_limits<float>::max();
  const auto range = aimRange(world, level);
  return {range ? range->min : -kOpen, range ? range->max : kOpen, kAimLow, kAimHigh};
}

void CameraStraightAim::StartPull() {
  started = true;
  currentframe = 1;
}

void CameraStraightAim::update() {
  if (GameManager::paused) return;
  // At no arrows the continue offer is up: a press there must not shoot an arrow not given.
  if (const GameManager* gm = GameManager::mee.get(); gm && gm->Targets.ArrowCount <= 0) return;
  const engine::Pointer& pointer = world().system<engine::Pointer>();
  const glm::vec3 at(pointer.position(), 0.0f);

  // A press on a button or a page belongs to the UI: it neither starts nor ends a draw.
  const bool ours = !pointer.taken();
  if (ours && pointer.down()) press(at);
  if (ours && pointer.up()) {
    started = false;
    showAimer(false);
  }
  if (started) {
    diff = at - init;
    init = at;
    offsetaiming.x += kDragScale * diff.x;
    offsetaiming.y += kDragScale * diff.y;
  }

  if (bowanim) bowanim->play("BowPuller", 0, static_cast<float>(currentframe) / kClipFrames);

  if (started) {
    if (currentframe > kFull) {
      showAimer(true);
    } else {
      currentframe += kDrawStep;
      if (currentframe > kFull) showAimer(true);
    }
  } else if (currentframe >= 2 && currentframe <= kFull - 1) {
    currentframe -= kRelaxStep;  // let go too early: the bow relaxes and nothing flies
  } else if (currentframe > kFull) {
    loose();
  }

  if (started) {
    aimingpoint += (offsetaiming - aimingpoint) * kGlide;
    transform().lookAt(aimingpoint);
    // The clamps act on the stored point, so they show from the next frame's look.
    const AimLimits limits = aimLimits(GameManager::selectedWorld, GameManager::lvlNumber);
    aimingpoint.y = std::clamp(aimingpoint.y, limits.yMin, limits.yMax);
    aimingpoint.x = std::clamp(aimingpoint.x, limits.xMin, limits.xMax);
    if (currentframe > kFull) placeAimer();
  }
}

CameraStraightAim::AimLine CameraStraightAim::arrowLine() const {
  const glm::vec3 dir = transform().forward();
  glm::vec3 from = inarrow ? inarrow->transform().position() : transform().position();
  AimLine line{from + dir * kFarAlong, nullptr};
  const auto* physics = world().findSystem<engine::PhysicsSystem>();
  if (!physics) return line;
  // An arrow flies on through respawn volumes; a ray that starts inside one no longer sees it.
  for (int i = 0; i < kMostPassedThrough; ++i) {
    const auto hit = physics->raycast(from, dir);
    if (!hit || !hit->object) return line;
    if (!hit->object->compareTag("respawnCube")) {
      line.point = hit->point;
      line.struck = hit->object;
      return line;
    }
    from = hit->point + dir * 1e-3f;
  }
  return line;
}

void CameraStraightAim::placeAimer() {
  Header* header = Header::obj.get();
  engine::SceneObject* mark = header ? header->aimer.get() : nullptr;
  const auto* lens = object().getComponent<engine::Camera>();
  if (!mark || !lens) return;
  const glm::vec3 screen = lens->worldToScreenPoint(arrowLine().point);
  if (screen.z <= 0.0f) return;
  // Below the canvas an element's world position is its place in screen pixels.
  mark->transform().setPosition({screen.x, screen.y, mark->transform().position().z});
}

void CameraStraightAim::press(const glm::vec3& at) {
  play(InGameSounds::ArrowPull);
  if (righthand && threadpoint) righthand->setParent(threadpoint.get(), true);
  started = true;
  currentframe = 1;
  init = at;
  setBodyLean(true);
  if (!arrowprefab) {
    engine::log::error(
        "CameraStraightAim: no arrow template (arrowprefab); this draw shoots nothing");
    // Forgets the arrow of an earlier draw, so that loose() cannot shoot it a second time.
    passingarrow = nullptr;
    return;
  }
  passingarrow = world().instantiate(arrowprefab);
  // The arrow stays hidden through the draw; loose() places it, aims it and only then shows it.
  if (passingarrow) passingarrow->setActive(false);
}

void CameraStraightAim::loose() {
  engine::SceneObject* arrow = passingarrow.get();
  Arrow* flight = arrow ? arrow->getComponent<Arrow>() : nullptr;
  if (!flight) {
    engine::log::error(arrow ? "CameraStraightAim: the arrow template has no Arrow; nothing flies"
                             : "CameraStraightAim: no arrow was made for this draw; nothing flies");
  } else if (inarrow) {
    // The flying arrow takes over the pose of the held one, so it appears where the player saw it
    // on the bow. Without inarrow it keeps the pose it was made with.
    arrow->transform().setPosition(inarrow->transform().position());
    arrow->transform().setRotation(inarrow->transform().rotation());
    arrow->transform().setLocalScale(inarrow->transform().localScale());
  }
  // The direction is given before the arrow is activated below, so it is already set when the
  // arrow appears.
  if (flight) flight->StartAim(transform().forward());
  if (bowanim) bowanim->play("BowPuller", 0, 0.0f);
  setBodyLean(false);
  // Zero is outside both the relax and the release range. It is set even when nothing flies;
  // otherwise update() would call loose() again on every frame.
  currentframe = 0;
  if (!flight) return;
  arrow->setActive(true);
  if (GameManager::singleton)
    GameManager::singleton->SwitchFollowCamera(arrow);
  else
    engine::log::error("CameraStraightAim: no running level to hand the shot to");
}
