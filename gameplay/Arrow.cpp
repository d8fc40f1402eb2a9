// Arrow flight and hit resolution. Bursts, misses and give-ups are normal outcomes but are
// logged loudly, so a level designer sees every shot's fate in the log.
#include "gameplay/Arrow.h"

#include <glm/glm.hpp>
#include <string>
#include <string_view>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Shapes.h"
#include "engine/tween/Tween.h"
#include "gameplay/ArrowAimer.h"
#include "gameplay/GameManager.h"
#include "gameplay/TargetKinds.h"
#include "gameplay/UIManager.h"
#include "gameplay/targetValue.h"
#include "shell/AudioClipManager.h"

namespace {

constexpr float kNormalSpeed = 150.0f;
constexpr int kSlowStart = 20;
constexpr int kSlowTop = 120;
constexpr float kNormalGiveUp = 4.5f;
constexpr float kSlowGiveUp = 3.5f;
constexpr float kFinishDelay = 1.0f;
// How far an arrow that sticks goes into what it struck.
constexpr float kBite = 0.15f;
// A true-sized arrow seen end on from the follow camera, metres behind, is a speck: one that
// sticks is shown this much larger, its tip where it struck, so the shot can be seen.
constexpr float kStuckLook = 3.0f;

void play(InGameSounds id) {
  if (AudioClipManager* sound = AudioClipManager::Instance()) sound->Play(id, 1.0f);
}

void showScore(int score) {
  if (UIManager::obj)
    UIManager::obj->ShowScore(score);
  else
    engine::log::warning("Arrow: no UIManager to show the score");
}

// The follow camera stops chasing and only watches.
void stopChase(const engine::Ref<GameManager>& gm) {
  if (gm && gm->aimingcam) gm->aimingcam->isstarted = false;
}

int scoreOf(const engine::SceneObject& hit) {
  if (const auto* value = hit.getComponent<targetValue>()) return value->score;
  engine::log::warning("\"" + hit.path() +
                       "\" is tagged Target but has no targetValue; it scores 0");
  return 0;
}

}  // namespace

void Arrow::describe(engine::ClassBuilder& c) {
  c.field("started", &Arrow::started);
  c.field("direct", &Arrow::direct);
  c.field("aimpoint", &Arrow::aimpoint);
  c.field("hittedto", &Arrow::hittedto);
  c.field("stopMovement", &Arrow::stopMovement);
  c.field("checkTargetArrow", &Arrow::checkTargetArrow);
  c.field("aimPosition", &Arrow::aimPosition);
  c.field("givenScore", &Arrow::givenScore);
  c.field("isSlowMotion", &Arrow::isSlowMotion);
  c.field("vel", &Arrow::vel);
  c.field("backcounter", &Arrow::backcounter);
  c.method("StartAim", &Arrow::StartAim);
  c.method("GetAimTarget",
           static_cast<void (Arrow::*)(engine::SceneObject*)>(&Arrow::GetAimTarget));
  c.method("forceStop", &Arrow::forceStop);
  c.method("CamSwitchBack", &Arrow::CamSwitchBack);
}

void Arrow::StartAim(glm::vec3 dir) {
  stopMovement = false;
  transform().lookAt(transform().position() + dir);
  direct = dir;
  started = true;

  // Casts from the arrow's position along direct, so direct has to be set before this.
  aimpoint = GetAimPoint();
  play(InGameSounds::ArrowRelease);

  // The count before this shot is taken off: the last two arrows fly slow.
  const GameManager* gm = GameManager::mee.get();
  if (!gm) engine::log::warning("Arrow: no running level; the arrow flies at full speed");
  // With three arrows left the shot flies at 150 from the start; with two it begins at 20 and
  // update speeds it up.
  if (!gm || gm->Targets.ArrowCount > 2) {
    invoke("forceStop", kNormalGiveUp);
    vel = static_cast<int>(kNormalSpeed);
  } else {
    invoke("forceStop", kSlowGiveUp);
    isSlowMotion = true;
    vel = kSlowStart;
  }
}

glm::vec3 Arrow::GetAimPoint() {
  aimPosition = transform().position();
  const auto hit = world().system<engine::PhysicsSystem>().raycast(aimPosition, direct);
  if (hit && hit->collider && hit->object->name() != "TimeUpTrigger") return hit->point;
  // The origin stands for no usable hit, which includes striking the TimeUpTrigger.
  return glm::vec3(0.0f);
}

glm::vec3 Arrow::GetAimTarget() {
  const auto hit = world().system<engine::PhysicsSystem>().raycast(aimPosition, direct);
  if (!hit || !hit->collider || hit->object->name() == "TimeUpTrigger" ||
      hit->collider->object().compareTag("respawnCube"))
    return glm::vec3(0.0f);
  hittedto = hit->object;
  if (hit->object->compareTag("Target")) givenScore = scoreOf(*hit->object);
  return hit->point;
}

void Arrow::GetAimTarget(engine::SceneObject* HitedObj) {
  // Only an object tagged Target is recorded; other contacts leave hittedto and givenScore as they
  // were.
  if (!HitedObj || !HitedObj->compareTag("Target")) return;
  hittedto = HitedObj;
  givenScore = scoreOf(*HitedObj);
}

void Arrow::update() {
  if (!started || stopMovement) return;
  // The ramp steps once per update: 30 steps of 1 take vel from 20 to 50, then 35 steps of 2 take
  // it to 120, where it stays.
  if (isSlowMotion && vel < kSlowTop) vel += vel <= 49 ? 1 : 2;
  // A pause page opened mid-flight must not freeze the arrow in the air.
  world().setTimeScale(1.0f);
  transform().setPosition(transform().position() +
                          direct * static_cast<float>(vel) * world().time().deltaTime);
}

void Arrow::onTriggerEnter(engine::Collider& other) {
  if (stopMovement || other.object().compareTag("respawnCube")) return;

  // Left pending, forceStop could still fire during the finish delay, show a score of 0 and
  // schedule a second CamSwitchBack.
  cancelInvoke("forceStop");
  // The burst and miss paths clear stopMovement again, so the check at the top would let a second
  // contact through; the arrow's own collider is switched off to prevent one.
  if (auto* box = object().getComponent<engine::Collider>()) box->setEnabled(false);
  GetAimTarget(&other.object());

  stopMovement = true;
  started = false;
  engine::tween::punchRotation(object(), {3.0f, 0.0f, 0.0f}, 0.6f).ease("linear");

  engine::SceneObject* hit = hittedto.get();
  if (hit && hit->compareTag("Target")) {
    givenScore = scoreOf(*hit);
    // The struck part gives the score and the effect's position, but the kind of target comes from
    // the tag of its grandparent. Without a grandparent the arrow simply sticks.
    engine::SceneObject* target = hit->parent();
    engine::SceneObject* group = target ? target->parent() : nullptr;
    const TargetKinds::Kind* burst = group ? &TargetKinds::of(group->tag()) : nullptr;
    if (burst && burst->burstsAtContact()) {
      engine::log::write(burst->burstLevel, burst->burstLog);
      target->setActive(false);
      group->setActive(false);
      const UIManager* ui = UIManager::obj.get();
      // burstEffect is a pointer to a UIManager member: the kind chooses which effect, and the
      // live manager supplies the template.
      const engine::Template* effect = ui ? &(ui->*(burst->burstEffect)) : nullptr;
      if (effect && *effect)
        world().instantiate(*effect, hit->transform().position(),
                            engine::quatFromEuler({-90.0f, 0.0f, 0.0f}));
      else
        engine::log::warning("Arrow: no burst effect for \"" + std::string(burst->tag) + "\"");
      play(burst->burstSound);
      // It flies on, hidden with the burst target it is about to stick in.
      stopMovement = false;
      started = true;
      stopChase(GameManager::mee);
    } else {
      settleInto(other);
      play(InGameSounds::ArrowShotOnBoard);
    }
    showScore(givenScore);
    if (GameManager::singleton)
      GameManager::singleton->GetHittedScore(givenScore);
    else
      engine::log::warning("Arrow: no running level to add the score to");
    object().setParent(hit, true);
  } else {
    play(InGameSounds::Miss);
    stopMovement = false;
    started = true;
    engine::log::error("Target missed");
    showScore(0);
    stopChase(GameManager::mee);
  }
  // Burst, stuck and missed shots all finish here; after a burst or a miss, update keeps the arrow
  // flying until the call comes.
  invoke("CamSwitchBack", kFinishDelay);
}

// Contacts are found after the arrow has moved its whole frame, which at full speed leaves it
// metres past the face it struck; it is put back with its tip just inside that face.
void Arrow::settleInto(const engine::Collider& face) {
  const auto* box = object().getComponent<engine::Collider>();
  const float len = glm::length(direct);
  if (!box || len < 1e-6f) return;
  const glm::vec3 dir = direct / len;
  const glm::vec3 tip =
      transform().transformPoint(box->center + glm::vec3(0.0f, 0.0f, box->size.z * 0.5f));
  const float back = static_cast<float>(vel) * world().time().deltaTime + box->size.z + 1.0f;
  const glm::vec3 from = tip - dir * back;
  const auto d = engine::physics::rayDistance(engine::physics::worldShapeOf(face), from, dir);
  glm::vec3 at = tip;
  if (d && *d <= back) at = from + dir * (*d + kBite);
  // Grown about its tip: the collider is off by now, so only the look changes.
  const glm::vec3 tipLocal = box->center + glm::vec3(0.0f, 0.0f, box->size.z * 0.5f);
  transform().setLocalScale(transform().localScale() * kStuckLook);
  transform().setPosition(transform().position() + (at - transform().transformPoint(tipLocal)));
}

// Runs when no contact cancelled the timer. Unlike a miss by contact, it holds the arrow still
// until CamSwitchBack.
void Arrow::forceStop() {
  engine::log::error("------------------- forceStop missed arrow");
  invoke("CamSwitchBack", kFinishDelay);
  backcounter = -100;
  stopChase(GameManager::singleton);
  started = false;
  stopMovement = true;
  showScore(0);
}

void Arrow::CamSwitchBack() {
  if (GameManager* gm = GameManager::singleton.get()) {
    // After a give-up hittedto may be empty, so the manager can be passed null here.
    gm->DecremetArrow(hittedto.get());
    gm->SwitchNormalCamera();
  } else {
    engine::log::error("Arrow: no running level to finish the shot with");
  }
  // Done with or without a running level, so a finished arrow does not linger in the scene.
  object().destroy();
}
