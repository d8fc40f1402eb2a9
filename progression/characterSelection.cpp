// The character page: the world choice and the one-off purchase of the city world.
#include "progression/characterSelection.h"

#include <string>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/CountUp.h"
#include "gameplay/GameManager.h"
#include "gameplay/UIManager.h"
#include "progression/PopupAnim.h"
#include "progression/SelectLevel.h"
#include "progression/storeManager.h"
#include "shell/MyToast.h"
#include "shell/PrefKeys.h"

void characterSelection::describe(engine::ClassBuilder& c) {
  c.field("animated", &characterSelection::animated);
  c.field("initalpha", &characterSelection::initalpha);
  c.field("board", &characterSelection::board);
  c.field("blackbg", &characterSelection::blackbg);
  c.field("girlBuyObj", &characterSelection::girlBuyObj);
  c.field("girlSelectObj", &characterSelection::girlSelectObj);
  c.field("totalCoins", &characterSelection::totalCoins);
  c.field("girlCost", &characterSelection::girlCost);
  c.method("Open", &characterSelection::Open);
  c.method("boySelectClick", &characterSelection::boySelectClick);
  c.method("girlSelectClick", &characterSelection::girlSelectClick);
  c.method("buyGirlCharacter", &characterSelection::buyGirlCharacter);
  c.method("Close", &characterSelection::Close);
  c.method("hidePage", &characterSelection::hidePage);
  c.method("FadeAlp", &characterSelection::FadeAlp);
}

// Sets the handle, then hides the page, so the level map can open it later through mee.
void characterSelection::awake() {
  mee = this;
  object().setActive(false);
}

namespace {

// The buy and select objects share one state, so exactly one of them is on when both are laid out.
void showUnlocked(characterSelection& page, bool unlocked) {
  if (page.girlBuyObj) page.girlBuyObj->setActive(!unlocked);
  if (page.girlSelectObj) page.girlSelectObj->setActive(unlocked);
}

}  // namespace

void characterSelection::Open() {
  object().setActive(true);
  UIManager::isPopupOpend = true;
  if (totalCoins) totalCoins->text = std::to_string(storeManager::getCoins());
  // A missing key reads as 0, which means the city is still to be bought; the purchase stores 1.
  showUnlocked(*this, engine::prefs().getInt(PrefKeys::kWorld2Unlock, 0) != 0);
  popup_anim::open(*this, board.get(), animated, initalpha);
}

void characterSelection::boySelectClick() {
  // The world has to change before Close(), which marks the map again by the world chosen at that
  // moment.
  GameManager::selectedWorld = 1;
  Close();
}

void characterSelection::girlSelectClick() {
  GameManager::selectedWorld = 2;
  Close();
}

void characterSelection::buyGirlCharacter() {
  // Too few coins end the call with nothing changed. A balance equal to the cost is enough and
  // leaves 0.
  if (girlCost > storeManager::getCoins()) return;
  MyToast::show("Deducting 5000 coins and unlocking new world");
  // Kept from before the payment for the count-down: with 6200 coins and a cost of 5000 it starts
  // at 6200, while the text is set to 1200.
  const int before = storeManager::getCoins();
  // The coins and the world in one write: a kill between them must not give one without the other.
  storeManager::purchase(girlCost, PrefKeys::kWorld2Unlock);
  if (totalCoins) {
    totalCoins->text = std::to_string(storeManager::getCoins());
    if (auto* count = totalCoins->object().getComponent<engine::ui::CountUp>())
      count->countFrom(before);
  }
  // Buying only unlocks. The current world stays selected until girlSelectClick().
  showUnlocked(*this, true);
}

void characterSelection::Close() {
  popup_anim::close(*this, board.get(), animated, initalpha);
  // The map is marked right away, without waiting for the closing animation.
  if (SelectLevel::mee) SelectLevel::mee->OpenlvlSelection();
}

void characterSelection::hidePage() {
  // Close() leaves this flag set; only from here on does the map take presses again.
  UIManager::isPopupOpend = false;
  object().setActive(false);
}

void characterSelection::FadeAlp(float val) {
  if (blackbg) blackbg->color.a = val;
}
