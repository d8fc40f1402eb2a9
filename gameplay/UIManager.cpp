// Page switching around play, the score pop-up and the pause page's buttons.
#include "gameplay/UIManager.h"

#include <string>

#include "engine/core/World.h"
#include "engine/input/Controls.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/GameManager.h"
#include "shell/AudioClipManager.h"
#include "shell/BGSoundManager.h"
#include "shell/SoundSwitch.h"

namespace {

// With no AudioClipManager the sound is skipped and the caller carries on, so page changes never
// depend on audio.
void play(engine::World& world, InGameSounds id) {
  if (AudioClipManager* sound = AudioClipManager::Instance(world)) sound->Play(id, 1.0f);
}

// Used for the page a call is about, so its absence is logged under the field name. Pages that
// merely have to be out of the way are tested directly by the callers and skipped silently.
void setActive(const engine::Ref<engine::SceneObject>& page, bool on, const char* field) {
  if (page)
    page->setActive(on);
  else
    engine::log::warning(std::string("UIManager: no ") + field + " page in this scene");
}

}  // namespace

void UIManager::describe(engine::ClassBuilder& c) {
  c.field("pausebtn", &UIManager::pausebtn);
  c.field("Menu", &UIManager::Menu);
  c.field("LevelSelection", &UIManager::LevelSelection);
  c.field("Fail", &UIManager::Fail);
  c.field("Complete", &UIManager::Complete);
  c.field("Pause", &UIManager::Pause);
  c.field("Pausee", &UIManager::Pausee);
  c.field("Settings", &UIManager::Settings);
  c.field("Upgrade", &UIManager::Upgrade);
  c.field("TargetBoard", &UIManager::TargetBoard);
  c.field("Exit", &UIManager::Exit);
  c.field("DisplayScore", &UIManager::DisplayScore);
  c.field("audtxt", &UIManager::audtxt);
  c.field("PotBlastObj", &UIManager::PotBlastObj);
  c.field("PumpkinBlastObj", &UIManager::PumpkinBlastObj);
  c.field("GrapeBlastObj", &UIManager::GrapeBlastObj);
  c.field("AppleBlastObj", &UIManager::AppleBlastObj);
  c.field("totalBlastObj", &UIManager::totalBlastObj);
  c.field("lvlNumber", &UIManager::lvlNumber);
  c.field("charMaterial", &UIManager::charMaterial);
  c.method("ShowScore", &UIManager::ShowScore);
  c.method("ClearScoreField", &UIManager::ClearScoreField);
  c.method("ShowTarget", &UIManager::ShowTarget);
  c.method("HideTarget", &UIManager::HideTarget);
  c.method("ShowComplete", &UIManager::ShowComplete);
  c.method("ShowFail", &UIManager::ShowFail);
  c.method("ShowMenu", &UIManager::ShowMenu);
  c.method("ShowSettings", &UIManager::ShowSettings);
  c.method("ShowExit", &UIManager::ShowExit);
  c.method("HideExit", &UIManager::HideExit);
  c.method("OnExitYes", &UIManager::OnExitYes);
  c.method("OnPauseClick", &UIManager::OnPauseClick);
  c.method("OnpauseExit", &UIManager::OnpauseExit);
  c.method("OnPausefrmHome", &UIManager::OnPausefrmHome);
  c.method("retryClick", &UIManager::retryClick);
  c.method("OnpauseMGClick", &UIManager::OnpauseMGClick);
  c.method("OnAudioClick", &UIManager::OnAudioClick);
}

// Other components reach the pages through this static reference, as TargetAnimate2 does to fail a
// level; the last UIManager to wake is the one they get.
void UIManager::awake() {
  obj = this;
}

// A scene without a pause button is never in play, so neither Start nor a loss of focus pauses it.
// A missing pause page counts as closed.
bool UIManager::inPlay() const {
  const engine::SceneObject* button = pausebtn.get();
  const engine::SceneObject* page = Pause.get();
  return !GameManager::paused && button && button->activeInHierarchy() &&
         !(page && page->activeInHierarchy());
}

void UIManager::update() {
  // The gamepad's Start pauses and resumes, as the pause page's own buttons do.
  if (!world().system<engine::Controls>().pressed(engine::Control::Pause)) return;
  // The open page has to be tested first, because inPlay() is false while it shows. After ShowFail
  // or ShowComplete neither branch applies and Start does nothing.
  const engine::SceneObject* page = Pause.get();
  if (page && page->activeInHierarchy())
    OnpauseExit();
  else if (inPlay())
    OnPauseClick();
}

// The return to the foreground arrives with false and is ignored. A repeated true is harmless too,
// since the first one already ended inPlay().
void UIManager::onAppPause(bool paused) {
  if (paused && inPlay()) {
    engine::log::info("UIManager: the game went to the background; the level is paused");
    OnPauseClick();
  }
}

void UIManager::ShowScore(int score) {
  engine::ui::Text* label = DisplayScore.get();
  if (!label) {
    engine::log::warning("UIManager: no score pop-up (DisplayScore)");
    return;
  }
  engine::SceneObject& popup = label->object();
  popup.setActive(true);
  if (score != 0) {
    // The limit is inclusive: 90 plays CenterShot and shows "+90", 89 plays scoreGain and shows
    // "+89".
    play(world(), score >= 90 ? InGameSounds::CenterShot : InGameSounds::scoreGain);
    label->text = "+" + std::to_string(score);
  } else {
    play(world(), InGameSounds::Miss);
    label->text = "missed";
  }
  // The resting place is set before the tween, which starts at the height given to it and ends
  // where the pop-up stands.
  popup.transform().setLocalPosition({7.0f, 173.0f, 0.0f});
  // Drops in from just above the top edge of the screen and wobbles into place.
  const float top = world().system<engine::ui::UiSystem>().screenSize().y + 100.0f;
  // On a screen 720 high the drop starts at y 820.
  engine::tween::moveY(popup, top, 0.25f).from().ease("out-elastic");
}

// Hides the pop-up but leaves its text; the next ShowScore activates it again and overwrites the
// text.
void UIManager::ClearScoreField() {
  if (DisplayScore) DisplayScore->object().setActive(false);
}

void UIManager::ShowTarget() {
  setActive(TargetBoard, true, "TargetBoard");
}

void UIManager::HideTarget() {
  setActive(TargetBoard, false, "TargetBoard");
}

// Sets only the paused flag and leaves the time scale alone, so tweens on game time run on behind
// the page.
void UIManager::ShowComplete() {
  GameManager::paused = true;
  setActive(Complete, true, "Complete");
  if (Fail) Fail->setActive(false);
  if (Pause) Pause->setActive(false);
}

// The cause of the loss is not set here: the caller stores it in GameManager::loss first, as
// TargetAnimate2 does with VehicleThrough.
void UIManager::ShowFail() {
  GameManager::paused = true;
  setActive(Fail, true, "Fail");
  if (Pause) Pause->setActive(false);
}

void UIManager::ShowMenu() {
  if (Settings) Settings->setActive(false);
  setActive(Menu, true, "Menu");
}

void UIManager::ShowSettings() {
  setActive(Settings, true, "Settings");
  if (Menu) Menu->setActive(false);
}

// Leaves the other pages as they are, so HideExit has nothing to restore.
void UIManager::ShowExit() {
  setActive(Exit, true, "Exit");
}

void UIManager::HideExit() {
  setActive(Exit, false, "Exit");
}

void UIManager::OnExitYes() {
  engine::log::info("UIManager: quitting");
  world().requestQuit();
}

// Pausing takes two steps: time scale 0 halts what runs on game time, while the flag tells code
// that checks it, such as inPlay(). Both labels are rewritten at each opening, so they show the
// current sound setting and level.
void UIManager::OnPauseClick() {
  BGSoundManager::Instance(world())->StopPlaying();
  play(world(), InGameSounds::Button);
  if (audtxt) audtxt->text = shell::soundLabel(world());
  if (lvlNumber) lvlNumber->text = "Level  -  " + std::to_string(GameManager::lvlNumber);
  setActive(Pause, true, "Pause");
  world().setTimeScale(0.0f);
  GameManager::paused = true;
}

// Undoes both halves of OnPauseClick, the time scale and the flag, and picks the background sound
// up again.
void UIManager::OnpauseExit() {
  world().setTimeScale(1.0f);
  BGSoundManager::Instance(world())->ResumeSound();
  play(world(), InGameSounds::Button);
  setActive(Pause, false, "Pause");
  GameManager::paused = false;
}

// The paused flag is static and would outlast this scene, so it is cleared before the menu is
// requested.
void UIManager::OnPausefrmHome() {
  world().setTimeScale(1.0f);
  play(world(), InGameSounds::Button);
  setActive(Pause, false, "Pause");
  GameManager::paused = false;
  world().requestScene("Menu");
}

// Requests the running scene by its own name; GameManager::lvlNumber is untouched, so
// levelController wakes the same level again.
void UIManager::retryClick() {
  world().setTimeScale(1.0f);
  play(world(), InGameSounds::Button);
  world().requestScene(world().sceneName());
}

void UIManager::OnpauseMGClick() {
  play(world(), InGameSounds::Button);
}

void UIManager::OnAudioClick() {
  if (AudioClipManager* sound = AudioClipManager::Instance(world()))
    sound->Play(MenuSounds::Button);
  // Toggled after the click sound is requested, so that request is made under the old setting. The
  // returned label replaces the one OnPauseClick wrote.
  const std::string label = shell::toggleSound(world());
  if (audtxt) audtxt->text = label;
}
