// Level play: start of a level, the accounting of each finished shot, and the camera switch.
#include "gameplay/GameManager.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <string_view>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/view/MeshRenderer.h"
#include "gameplay/ArrowAimer.h"
#include "gameplay/ComponentByName.h"
#include "gameplay/ContinueOffer.h"
#include "gameplay/Header.h"
#include "gameplay/HelpPopUp.h"
#include "gameplay/HitCounters.h"
#include "gameplay/LevelTargetDisplay.h"
#include "gameplay/TargetKinds.h"
#include "gameplay/UIManager.h"
#include "gameplay/scaleAnim.h"
#include "shell/AdCalls.h"
#include "shell/AudioClipManager.h"
#include "shell/LevelSets.h"
#include "shell/PrefKeys.h"

namespace {

// The balloon motion of a kind group: stop its sway and send it up.
void floatAway(engine::SceneObject& group) {
  // The component is looked up by class name, since this code includes no header for the balloon
  // motion. A group without it is left as it was, with only a warning.
  engine::Component* anim = byname::find(group, "TargetAnimate");
  if (!anim) {
    engine::log::warning("\"" + group.path() + "\" has no TargetAnimate; it cannot float away");
    return;
  }
  // The sway is stopped before the rise is started. A refused write logs its own warning inside
  // byname::set and the rise is still called, because the result is not checked here.
  byname::set(*anim, "isStopAnim", true);
  anim->call("moveBaloonToTop");
}

// The vehicle motion of a kind group: from now on it ignores its fail volume.
void markDestroyed(engine::SceneObject& group) {
  // The component name differs from the balloon one, so a group carrying only TargetAnimate ends
  // in the warning below and nothing is changed on it.
  engine::Component* anim = byname::find(group, "TargetAnimate2");
  if (!anim) {
    engine::log::warning("\"" + group.path() + "\" has no TargetAnimate2 to stop");
    return;
  }
  // Both flags are written through the field tables, so these strings must match the names that
  // class registers. A refusal of the first write does not stop the second.
  byname::set(*anim, "isStopAnim", true);
  byname::set(*anim, "isTargetReached", true);
}

// Lowers the group's hit counter by one; true when it has run out.
bool countHit(engine::SceneObject& group, std::string_view counterClass) {
  // counterClass comes from the kind's rule, so one routine serves every counter class that
  // registers an integer field under this exact spelling.
  engine::Component* counter = byname::find(group, counterClass);
  // A missing counter and a missing or non-integer field both end up as an empty optional, so a
  // single check below covers them.
  const auto left = counter ? byname::getInt(*counter, "targerHitCount") : std::nullopt;
  if (!left) {
    engine::log::warning("\"" + group.path() + "\" has no " + std::string(counterClass) +
                         " with a hit count; the hit is not counted");
    // Returning false means the group's last-hit effect does not run, so a badly set up group
    // stays standing.
    return false;
  }
  // With a count of 2, the first hit stores 1 and returns false, and the second stores 0 and
  // returns true. The test is "0 or less", so a count that starts at 0 also runs out on its first
  // hit.
  byname::set(*counter, "targerHitCount", *left - 1);
  return *left - 1 <= 0;
}

}  // namespace

// The strings are the names scene files and by-name calls use, so renaming one breaks existing
// scenes even though the C++ still compiles. State such as loss and playBegun is not registered
// and so cannot be preset by a scene.
void GameManager::describe(engine::ClassBuilder& c) {
  c.field("aimingcam", &GameManager::aimingcam);
  c.field("maincamera", &GameManager::maincamera);
  c.field("_levelscored", &GameManager::_levelscored);
  c.field("_hittargets", &GameManager::_hittargets);
  c.field("Targets", &GameManager::Targets);
  c.field("audioClipObj", &GameManager::audioClipObj);
  c.field("backGroundSoundObj", &GameManager::backGroundSoundObj);
  c.field("audioObj", &GameManager::audioObj);
  c.field("tempLvlNo", &GameManager::tempLvlNo);
  c.method("DecremetArrow", &GameManager::DecremetArrow);
  c.method("GetHittedScore", &GameManager::GetHittedScore);
  c.method("SwitchFollowCamera", &GameManager::SwitchFollowCamera);
  c.method("SwitchNormalCamera", &GameManager::SwitchNormalCamera);
  c.method("StopAim", &GameManager::StopAim);
  c.method("ResumeAiming", &GameManager::ResumeAiming);
  c.method("setBackGroundSoundClip", &GameManager::setBackGroundSoundClip);
  c.method("showNormalAd", &GameManager::showNormalAd);
  c.method("showRewardAd", &GameManager::showRewardAd);
}

void GameManager::awake() {
  // Set on waking, earlier than singleton, which waits for start(). The objective board and
  // waitingToBegin() read the level through this reference.
  mee = this;
  // The scene's own number applies only when no menu choice was flagged. It has to be settled here
  // because start() picks fog, help page and objective by lvlNumber.
  if (!isCameFromStarting) lvlNumber = tempLvlNo;
  if (audioClipObj) {
    // Overwrites whatever the scene put in audioObj. setBackGroundSoundClip() later looks for the
    // clip table on this instance.
    audioObj = world().instantiate(audioClipObj, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  } else {
    engine::log::warning(
        "GameManager: no sound object template (audioClipObj); the level is silent");
  }
}

void GameManager::start() {
  // Fog is switched per level number, on unless the level is listed as fog free. A scene without
  // render settings is not an error.
  if (auto* look = world().findComponent<engine::RenderSettings>())
    look->fog = !LevelSets::fogFree(lvlNumber);
  else
    engine::log::info("GameManager: no RenderSettings in the scene; fog left alone");

  // Aiming stays blocked until the objective board is dismissed, which clears this flag. Being
  // static, it would otherwise keep the value left by the previous scene.
  paused = true;
  singleton = this;

  showArrowCount();
  // Any score set in the scene file is discarded, so each start counts from 0.
  _levelscored = 0;

  Header* header = Header::obj.get();
  if (!header) engine::log::warning("GameManager: no Header in the scene; the HUD is not updated");

  const int listed = static_cast<int>(Targets.HitObjects.size());
  if (listed > 0) {
    // _hittargets is the working list that shrinks with hits, while Targets.HitObjects stays whole
    // as the total for the "hit/listed" text.
    for (const auto& o : Targets.HitObjects) _hittargets.push_back(o);
    LevelTargetDisplay::dtext = "Hit " + std::to_string(listed) + " Targets \n with " +
                                std::to_string(Targets.ArrowCount) + " Arrows";
    if (header) {
      header->ShowTargets();
      header->HideScore();
      header->UpdateTargets(targetsText());
    }
  }
  // This runs after the hit-list block, so in a level with both objectives the score wins the
  // display: its text replaces the hit text and the targets group is hidden again. The hit list
  // still counts towards winning.
  if (Targets.TargetReachScore < 1) {
    if (header) header->HideScore();
  } else {
    LevelTargetDisplay::dtext =
        "Achieve the target score \n with " + std::to_string(Targets.ArrowCount) + " Arrows";
    if (header) {
      header->ShowScore();
      header->HideTargets();
      header->UpdateScore(std::to_string(_levelscored) + "/" +
                          std::to_string(Targets.TargetReachScore));
    }
  }

  // The help page opens the objective board itself when it closes, so the board is opened directly
  // only when that page is not used. Both routes come after dtext is written, because the board
  // copies it when enabled.
  if (lvlNumber == 1 && HelpPopUp::instance) {
    HelpPopUp::instance->Open();
  } else {
    // Without the help page the first level would wait for a tap on a page that never shows.
    if (lvlNumber == 1) engine::log::warning("GameManager: no help page; showing the objective");
    if (UIManager::obj)
      UIManager::obj->ShowTarget();
    else
      engine::log::error("GameManager: no UIManager in the scene; the objective board cannot open");
  }

  if (AudioClipManager* sound = AudioClipManager::Instance(world()))
    sound->Play(InGameSounds::BG, 1.0f);

  // The saved total is loaded into a static, with 0 when nothing has been stored yet.
  totalscore = engine::prefs().getInt(std::string(PrefKeys::kTotalScore), 0);
}

void GameManager::showArrowCount() {
  Header* header = Header::obj.get();
  // Without a header or its text the count is simply not shown; the arrow budget itself is
  // unaffected.
  if (header && header->arrowcount) header->arrowcount->text = std::to_string(Targets.ArrowCount);
}

std::string GameManager::targetsText() const {
  const std::size_t listed = Targets.HitObjects.size();
  // Hits are derived, not stored: with 5 objects listed and 3 still in _hittargets the text is
  // "2/5".
  return std::to_string(listed - _hittargets.size()) + "/" + std::to_string(listed);
}

void GameManager::DecremetArrow(engine::SceneObject* hitedobj) {
  // Every finished shot costs an arrow, including a miss, where hitedobj may be null. The guard
  // keeps the count from going below 0.
  if (Targets.ArrowCount > 0) --Targets.ArrowCount;
  showArrowCount();

  Header* header = Header::obj.get();
  if (header && header->arrowcount) {
    engine::SceneObject& counter = header->arrowcount->object();
    // The count is already lowered here: going from 4 to 3 gives a single pop that shrinks back
    // from double size, while going from 3 to 2 turns on the pulsing component instead.
    if (Targets.ArrowCount >= 3) {
      engine::tween::scaleXY(counter, {2.0f, 2.0f}, 0.3f).from().ease("out-back");
    } else if (auto* pulse = counter.getComponent<scaleAnim>()) {
      pulse->setEnabled(true);
    } else {
      engine::log::warning("GameManager: the arrow counter has no scaleAnim to pulse");
    }
  }

  // The score must already include this shot, so GetHittedScore() has to run before this method. A
  // target score below 1 means there is no score objective and this stays false.
  const bool scoreReached =
      Targets.TargetReachScore >= 1 && _levelscored >= Targets.TargetReachScore;

  const bool isHit = hitedobj && hitedobj->compareTag("Target");
  for (std::size_t i = 0; isHit && i < _hittargets.size(); ++i) {
    engine::SceneObject* entry = _hittargets[i].get();
    // The arrow reports the part it struck, and the list holds that part's parent, so the match is
    // made one level up.
    if (!entry || hitedobj->parent() != entry) continue;
    // Removal comes before the HUD text is built, so the text already includes this hit. The
    // object was fetched first because index i no longer names it afterwards.
    _hittargets.erase(_hittargets.begin() + static_cast<std::ptrdiff_t>(i));
    applyKindRule(*entry);
    if (header) header->UpdateTargets(targetsText());
  }

  const bool listedLevel = !Targets.HitObjects.empty();
  // A listed level is won by clearing the list or by reaching the score, whichever comes first;
  // without a list only the score can win. An empty list alone is therefore not a win.
  const bool won = listedLevel ? (_hittargets.empty() || scoreReached) : scoreReached;
  // Winning is tested before the arrow count, so a last arrow that completes the objective wins
  // even with 0 arrows left.
  if (won) {
    engine::log::info("remainingArrows=" + std::to_string(Targets.ArrowCount));
    if (UIManager::obj)
      UIManager::obj->ShowComplete();
    else
      engine::log::error("GameManager: the level is won but there is no UIManager to show it");
  } else if (Targets.ArrowCount <= 0) {
    // The reason is recorded before the offer opens, so it is in place for pages that show it.
    loss = Loss::OutOfArrows;
    if (!ContinueOffer::open())
      engine::log::error("GameManager: out of arrows but there is no continue offer (SaveMe)");
  }
}

bool GameManager::waitingToBegin() {
  const GameManager* gm = mee.get();
  // False when there is no level, when its object is inactive, or once the board has been
  // dismissed, so callers need no null check.
  return gm && gm->object().activeInHierarchy() && !gm->playBegun;
}

const char* GameManager::lossText(Loss why) {
  switch (why) {
    case Loss::VehicleThrough:
      return "A vehicle got through";
    case Loss::TimeUp:
      return "Time is up";
    case Loss::OutOfArrows:
    case Loss::None:
      break;
  }
  // Shared by OutOfArrows and None, so a page asking before a loss was recorded still gets words
  // to show.
  return "Out of arrows";
}

void GameManager::applyKindRule(engine::SceneObject& target) {
  // The target is the listed object and its parent is the kind group, whose tag selects the rule.
  // Without a parent the rule is looked up with an empty tag.
  engine::SceneObject* group = target.parent();
  const TargetKinds::Kind& rule = TargetKinds::of(group ? group->tag() : std::string());
  if (!rule.hitLog.empty()) engine::log::write(rule.hitLevel, rule.hitLog);

  // The target is hidden before the group check, so it disappears even when no kind effect can be
  // applied.
  target.setActive(false);
  if (!group) {
    engine::log::warning("\"" + target.path() + "\" has no kind group");
    return;
  }
  using Effect = TargetKinds::Effect;
  switch (rule.effect) {
    case Effect::None:
      break;
    case Effect::Burst:
      group->setActive(false);
      break;
    case Effect::Float:
      floatAway(*group);
      break;
    case Effect::FloatOnLast:
      // The effect waits until the group's counter runs out; earlier hits only lower it and hide
      // the struck target.
      if (countHit(*group, rule.counter)) {
        engine::log::info("big baloon move to top");
        floatAway(*group);
      }
      break;
    case Effect::StopOnLast:
      if (countHit(*group, rule.counter)) {
        engine::log::info("big baloon move to top");
        markDestroyed(*group);
      }
      break;
  }
}

void GameManager::GetHittedScore(int no) {
  // Only adds and displays. The win is decided later, in DecremetArrow().
  _levelscored += no;
  if (Header::obj)
    Header::obj->UpdateScore(std::to_string(_levelscored) + "/" +
                             std::to_string(Targets.TargetReachScore));
}

void GameManager::SwitchFollowCamera(engine::SceneObject* tar) {
  ArrowAimer* follow = aimingcam.get();
  engine::SceneObject* main = maincamera.get();
  // Both cameras are checked before anything changes, so a missing one leaves the current view
  // running.
  if (!follow || !main) {
    engine::log::error("GameManager: the main camera or the follow camera is missing");
    return;
  }
  // The follow camera takes over from the main camera's position, so the view does not jump at the
  // switch.
  follow->transform().setPosition(main->transform().position());
  main->setActive(false);
  follow->object().setActive(true);
  follow->StartAiming(tar);
}

void GameManager::SwitchNormalCamera() {
  // Each part is handled on its own, so a missing follow camera or UI does not prevent the return
  // to the main view.
  if (maincamera) maincamera->setActive(true);
  if (aimingcam) aimingcam->object().setActive(false);
  if (UIManager::obj) UIManager::obj->ClearScoreField();
}

void GameManager::StopAim() {
  // Stops only the follow camera's aiming; the paused flag that blocks the player is left alone.
  if (aimingcam) aimingcam->isstarted = false;
}

void GameManager::ResumeAiming() {
  // A time-up pauses play before it opens the offer; arrows bought there must be usable.
  paused = false;
}

void GameManager::setBackGroundSoundClip() {
  struct Theme {
    InGameSounds slot;
    float volume;  // below 0: left as it is
  };
  Theme theme{};
  switch (LevelSets::music(lvlNumber)) {
    case LevelSets::Music::None:
      // A level without music returns before any lookup, leaving the source's clip and volume
      // untouched.
      return;
    case LevelSets::Music::Sea:
      theme = {InGameSounds::SeaTheme, 1.0f};
      break;
    case LevelSets::Music::Forest:
      theme = {InGameSounds::ForestTheme, 0.2f};
      break;
    case LevelSets::Music::City:
      // The negative volume fails the test at the end, so the source keeps the volume it already
      // had.
      theme = {InGameSounds::CityTheme, -1.0f};
      break;
  }
  auto* table = audioObj ? audioObj->getComponent<AudioClipManager>() : nullptr;
  auto* source =
      backGroundSoundObj ? backGroundSoundObj->getComponent<engine::AudioSource>() : nullptr;
  if (!table || !source) {
    engine::log::warning("GameManager: no clip table or no background source; the clip stays");
    return;
  }
  // The enum value is used as the index into the clip table, so the order of InGameSounds and of
  // the table must agree.
  source->setClip(engine::AudioClipRef(table->clipAt(static_cast<int>(theme.slot))));
  if (theme.volume >= 0.0f) source->setVolume(theme.volume);
}

void GameManager::showNormalAd() {
  engine::log::info("show ad");
}

void GameManager::showRewardAd() {
  engine::log::info("show  reward ad");
  if (!AdCalls::showRewardVideo(1))  // a health reward: the continue offer's arrows
    engine::log::warning("GameManager: no ad manager in this build; no rewarded video");
}
