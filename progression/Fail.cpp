// The level failed page.
#include "progression/Fail.h"

#include <array>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "gameplay/GameManager.h"
#include "progression/CharacterUI.h"
#include "shell/AdCalls.h"
#include "shell/AudioClipManager.h"
#include "shell/BGSoundManager.h"

// Runs the page shown after a lost level. Enabling it stops the background music, plays the fail
// sound, writes the loss reason and starts the entry tweens; the archer follows through a delayed
// call, and an interstitial is requested last. The buttons each play a click and request a scene.
// The name given to invoke matches one registered here, so the two must change together.
void Fail::describe(engine::ClassBuilder& c) {
  c.field("board", &Fail::board);
  c.field("img", &Fail::img);
  c.field("retryBtn", &Fail::retryBtn);
  c.field("homeBtn", &Fail::homeBtn);
  c.field("boyCharacter", &Fail::boyCharacter);
  c.field("girlCharacter", &Fail::girlCharacter);
  c.field("closeBtn", &Fail::closeBtn);
  c.field("reasontxt", &Fail::reasontxt);
  c.method("EnableCharacter", &Fail::EnableCharacter);
  c.method("showAd", &Fail::showAd);
  c.method("disableCharacter", &Fail::disableCharacter);
  c.method("OnTryAgainClick", &Fail::OnTryAgainClick);
  c.method("OnHomeClick", &Fail::OnHomeClick);
  c.method("closeClick", &Fail::closeClick);
}

void Fail::playSound(InGameSounds id) {
  if (AudioClipManager* sound = AudioClipManager::Instance(world())) sound->Play(id, 1.0f);
}

void Fail::onEnable() {
  BGSoundManager::Instance(world())->StopPlaying();
  playSound(InGameSounds::Fail);
  if (reasontxt) {
    // With no level running there is no loss to read, and the text for Loss::None is used.
    const GameManager* gm = GameManager::mee.get();
    reasontxt->text = GameManager::lossText(gm ? gm->loss : GameManager::Loss::None);
  }

  using engine::tween::moveLocalY;
  using engine::tween::scaleXY;
  // The tweens run from the given value to the laid-out one, so the layout holds the final look.
  // The delays stagger the parts: board at once, image and retry at 0.4 s, home at 0.6 s, close at
  // 1 s.
  if (board) moveLocalY(board.get(), 1000, 0.5f).from().ease("spring");
  if (img) scaleXY(img.get(), {0, 0}, 0.5f).from().delay(0.4f).ease("spring");
  if (retryBtn) moveLocalY(retryBtn.get(), -1000, 0.5f).from().delay(0.4f).ease("spring");
  if (homeBtn) moveLocalY(homeBtn.get(), -1000, 0.5f).from().delay(0.6f).ease("spring");
  if (closeBtn) {
    closeBtn->transform().setLocalScale({1, 1, 1});
    scaleXY(closeBtn.get(), {0, 0}, 0.4f).from().delay(1.0f).ease("spring");
  }

  // Both figures are hidden first, so a page enabled again does not show the earlier archer during
  // the 0.7 s wait.
  disableCharacter();
  CharacterUI::pagetype = "fail";
  invoke("EnableCharacter", 0.7f);
  showAd();
}

void Fail::EnableCharacter() {
  // pagetype is static and also written by the level complete page, so it is set again right
  // before playOn.
  CharacterUI::pagetype = "fail";
  engine::Ref<engine::SceneObject>& figure =
      GameManager::selectedCharacter == 1 ? boyCharacter : girlCharacter;
  if (!figure) {
    engine::log::warning("Fail: no archer figure for this character");
    return;
  }
  figure->setActive(true);
  engine::tween::scaleXY(figure.get(), {0, 0}, 1.0f).from();
  CharacterUI::playOn(*figure);
}

void Fail::showAd() {
  engine::log::info("show ad");
  if (!AdCalls::showInterstitial("LF"))
    engine::log::info("Fail: no ad manager (QlData) in this build; interstitial skipped");
}

void Fail::disableCharacter() {
  if (boyCharacter) boyCharacter->setActive(false);
  if (girlCharacter) girlCharacter->setActive(false);
}

void Fail::OnTryAgainClick() {
  playSound(InGameSounds::Button);
  // Requesting the current scene by its own name starts the level over.
  world().requestScene(world().sceneName());
}

void Fail::OnHomeClick() {
  playSound(InGameSounds::Button);
  world().requestScene("Menu");
}

void Fail::closeClick() {
  playSound(InGameSounds::Button);
  world().requestScene("Menu");
}
