// The objective board: drops in with the level's objective and medal arrows, leaves on a tap.
#include "gameplay/LevelTargetDisplay.h"

#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "gameplay/GameManager.h"

// These names tie scene files to the members. "Disable" is also the string HideBoard() passes to
// invoke, so the two must be kept the same.
void LevelTargetDisplay::describe(engine::ClassBuilder& c) {
  c.field("targetdisplay", &LevelTargetDisplay::targetdisplay);
  c.field("board", &LevelTargetDisplay::board);
  c.field("firstMedalTxt", &LevelTargetDisplay::firstMedalTxt);
  c.field("secondMedalTxt", &LevelTargetDisplay::secondMedalTxt);
  c.field("thirdMedalTxt", &LevelTargetDisplay::thirdMedalTxt);
  c.method("HideBoard", &LevelTargetDisplay::HideBoard);
  c.method("Disable", &LevelTargetDisplay::Disable);
}

void LevelTargetDisplay::awake() {
  obj = this;
}

void LevelTargetDisplay::onEnable() {
  if (GameManager* gm = GameManager::mee.get()) {
    // The medal texts count down from the full budget: with 10 arrows they read 8, 9 and 10. They
    // are refreshed on each enable, not while the board is showing.
    const int arrows = gm->Targets.ArrowCount;
    if (firstMedalTxt) firstMedalTxt->text = std::to_string(arrows - 2) + " Arrows";
    if (secondMedalTxt) secondMedalTxt->text = std::to_string(arrows - 1) + " Arrows";
    if (thirdMedalTxt) thirdMedalTxt->text = std::to_string(arrows) + " Arrows";
  } else {
    engine::log::warning("LevelTargetDisplay: no GameManager; the medal texts stay as they are");
  }
  // from() makes 1000 the starting height and the board's own place the end, so it slides in after
  // half a second.
  if (board) engine::tween::moveLocalY(*board, 1000.0f, 0.5f).from().delay(0.5f).ease("spring");
  if (targetdisplay) targetdisplay->text = dtext;
}

void LevelTargetDisplay::update() {
  if (world().system<engine::Pointer>().down()) HideBoard();
}

void LevelTargetDisplay::HideBoard() {
  // Time is put back to normal speed as the board leaves.
  world().setTimeScale(1.0f);
  if (board) engine::tween::moveLocalY(*board, 1000.0f, 0.5f).ease("linear");
  // The delay equals the length of the slide, so the object is switched off once the board is out
  // of view.
  invoke("Disable", 0.5f);
}

void LevelTargetDisplay::Disable() {
  object().setActive(false);
  // This undoes the block set in GameManager::start(), and playBegun below ends waitingToBegin().
  // Aiming is freed even when there is no level manager.
  GameManager::paused = false;
  if (GameManager* gm = GameManager::mee.get()) gm->playBegun = true;
}
