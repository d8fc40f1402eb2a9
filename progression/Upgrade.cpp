// The bow shop's browsing, buying, selecting and leaving.
#include "progression/Upgrade.h"

#include <array>
#include <string>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CountUp.h"
#include "gameplay/GameManager.h"
#include "gameplay/UIManager.h"
#include "progression/PopupAnim.h"
#include "progression/storeManager.h"
#include "shell/PrefKeys.h"
#include "shell/SceneChange.h"
#include "shell/SoundSwitch.h"
#include "shell/loading.h"

namespace {

// Ready-made lines for the shop's three text fields. They are for display only; nothing here
// calculates with them.
struct BowStats {
  const char* length;
  const char* weight;
  const char* range;
};
// Element 0 belongs to bow 1, so ShowBow() looks up no - 1.
constexpr std::array<BowStats, 5> kStats = {{
    {"Length      -  1M", "Draw Weight -  20 30 40 LBS", "Shoot Range -  150-200 m"},
    {"Length      -  1.5M", "Draw Weight -  30 40 50 LBS", "Shoot Range -  150-250 m"},
    {"Length      -  2M", "Draw Weight -  50 60 70 LBS", "Shoot Range -  170-300 m"},
    {"Length      -  2.5M", "Draw Weight -  60 70 80 LBS", "Shoot Range -  180-400 m"},
    {"Length      -  3M", "Draw Weight -  70 80 90 LBS", "Shoot Range -  200-500 m"},
}};

// A bow counts as owned when this key exists, whatever its value. CheckBuyStatuss() and own() both
// build it here, and a changed form would no longer find bows already bought.
std::string ownedKey(int bow) {
  return std::string(PrefKeys::kBowBuyPrefix) + std::to_string(bow);
}

void setActive(engine::SceneObject* o, bool on) {
  if (o) o->setActive(on);
}

}  // namespace

void Upgrade::describe(engine::ClassBuilder& c) {
  c.field("text1", &Upgrade::text1);
  c.field("text2", &Upgrade::text2);
  c.field("text3", &Upgrade::text3);
  c.field("coins", &Upgrade::coins);
  c.field("statustext", &Upgrade::statustext);
  c.field("bowcost", &Upgrade::bowcost);
  c.field("buybtn", &Upgrade::buybtn);
  c.field("statusdisp", &Upgrade::statusdisp);
  c.field("bowcosts", &Upgrade::bowcosts);
  c.field("animated", &Upgrade::animated);
  c.field("bows", &Upgrade::bows);
  c.field("board", &Upgrade::board);
  c.field("blackbg", &Upgrade::blackbg);
  c.field("initalpha", &Upgrade::initalpha);
  c.field("message", &Upgrade::message);
  c.method("Open", &Upgrade::Open);
  c.method("ShowBow", &Upgrade::ShowBow);
  c.method("CheckBuyStatuss", &Upgrade::CheckBuyStatuss);
  c.method("OnNextBowClick", &Upgrade::OnNextBowClick);
  c.method("OnPrevBowClick", &Upgrade::OnPrevBowClick);
  c.method("OnSelectClick", &Upgrade::OnSelectClick);
  c.method("OnBuyClick", &Upgrade::OnBuyClick);
  c.method("unlockBowWithShare", &Upgrade::unlockBowWithShare);
  c.method("shareClick", &Upgrade::shareClick);
  c.method("playClick", &Upgrade::playClick);
  c.method("homeClick", &Upgrade::homeClick);
  c.method("CloseAnim", &Upgrade::CloseAnim);
  c.method("hidePage", &Upgrade::hidePage);
  c.method("FadeAlp", &Upgrade::FadeAlp);
}

// The handle is set before the object hides, so the level map can still find the hidden shop and
// call Open().
void Upgrade::awake() {
  mee = this;
  object().setActive(false);
}

void Upgrade::start() {
  ShowBow(currentbow);
  showCoins();
}

void Upgrade::showCoins() {
  if (coins) coins->text = std::to_string(storeManager::getCoins());
}

// Empty text hides the message object altogether, which is how Open() and ShowBow() clear an
// earlier refusal.
void Upgrade::say(const std::string& text) {
  if (!message) return;
  message->text = text;
  message->object().setActive(!text.empty());
}

// Bows count from 1 and the list from 0: with the default costs price(2) is bowcosts[1], 1500. A
// number outside the list gives 0.
int Upgrade::price(int bow) const {
  const auto i = static_cast<std::size_t>(bow - 1);
  return bow >= 1 && i < bowcosts.size() ? bowcosts[i] : 0;
}

// The balance and the bow are read again at every opening: coins spent on the character page
// since the shop was first shown would otherwise still show here, and a buy be refused unseen.
void Upgrade::Open() {
  object().setActive(true);
  // While this is set the level map ignores presses, so a tap on the shop does not also pick a
  // level or drag the map behind it.
  UIManager::isPopupOpend = true;
  say("");
  ShowBow(currentbow);
  showCoins();
  popup_anim::open(*this, board.get(), animated, initalpha);
}

// Shows currentbow; the argument chooses only the three stat lines. The two must agree, so callers
// change currentbow first and then pass it in.
void Upgrade::ShowBow(int no) {
  say("");
  for (std::size_t n = 1; n <= bows.size(); ++n) {
    engine::SceneObject* bow = bows[n - 1].get();
    if (static_cast<int>(n) != currentbow) {
      setActive(bow, false);
      continue;
    }
    if (bow) {
      // Takes the scales of all the bows at once, on the first showing and before any of them is
      // tweened, so that these are the laid-out sizes.
      if (bowScales_.size() < bows.size()) {
        bowScales_.clear();
        for (const auto& b : bows)
          bowScales_.push_back(b ? b->transform().localScale() : glm::vec3(1));
      }
      bow->setActive(true);
      engine::tween::stopAll(*bow);
      // The tween grows from zero to the scale it finds, so the old tween is stopped and the full
      // scale put back first. Otherwise a bow left at 0.4 of its size would only grow to 0.4
      // again.
      bow->transform().setLocalScale(bowScales_[n - 1]);
      engine::tween::scaleXY(bow, {0, 0}, 0.5f).from();
    }
    if (bowcost) bowcost->text = "Cost: " + std::to_string(price(currentbow));
    CheckBuyStatuss(currentbow);
  }
  if (no >= 1 && no <= static_cast<int>(kStats.size())) {
    const BowStats& s = kStats[static_cast<std::size_t>(no - 1)];
    if (text1) text1->text = s.length;
    if (text2) text2->text = s.weight;
    if (text3) text3->text = s.range;
  }
}

// Goes by currentbow and ignores its argument. Bow 1 is owned from the beginning and needs no key.
// The buy button and cost show for a bow not yet owned, the status display for an owned one.
void Upgrade::CheckBuyStatuss(int /*cbow*/) {
  if (currentbow < 1 || currentbow > 5) return;
  const bool owned = currentbow == 1 || engine::prefs().hasKey(ownedKey(currentbow));
  setActive(buybtn.get(), !owned);
  setActive(statusdisp.get(), owned);
  if (bowcost) bowcost->object().setActive(!owned);
}

void Upgrade::OnNextBowClick() {
  shell::menuClick(world());
  // Browsing stops at the ends instead of wrapping: on bow 5 the click is heard but nothing
  // changes.
  if (currentbow <= 4) ShowBow(++currentbow);
}

void Upgrade::OnPrevBowClick() {
  shell::menuClick(world());
  if (currentbow > 1) ShowBow(--currentbow);
}

void Upgrade::OnSelectClick() {
  if (statusdisp)
    if (auto* label = statusdisp->getComponentInChildren<engine::ui::Text>(true))
      label->text = "Selected";
  // Browsing moves only currentbow; the bow to shoot with changes here.
  GameManager::selectedBow = currentbow;
}

void Upgrade::OnBuyClick() {
  const int cost = price(currentbow);
  const int have = storeManager::getCoins();
  showCoins();
  // Having exactly the price is enough. With a cost of 1500, a balance of 1499 is refused with "1
  // more coin needed" and 1500 goes through.
  if (cost > have) {
    shell::menuClick(world());
    // The difference as a wide sum: a negative balance must not overflow it.
    const long long missing = static_cast<long long>(cost) - have;
    say(std::to_string(missing) + (missing == 1 ? " more coin needed" : " more coins needed"));
    // The balance shakes: it is what falls short.
    if (coins)
      if (engine::SceneObject* chip = coins->object().parent()) {
        // Repeated refusals would otherwise start a new shake from a tilted pose, so the running
        // one is stopped and the rotation set to zero first.
        engine::tween::stopAll(*chip);
        chip->transform().setLocalEulerAngles(glm::vec3(0.0f));
        engine::tween::punchRotation(*chip, {0, 0, 10}, 0.5f);
      }
    return;
  }
  own(cost);
}

// A share is no payment: it may give the bow, but it takes only coins that are there, so the
// balance never goes below zero.
void Upgrade::unlockBowWithShare() {
  // For a bow at 1500, a balance of 400 pays 400 and a balance of -50 pays nothing.
  own(std::min(price(currentbow), std::max(0, storeManager::getCoins())));
}

// The shared end of buying and sharing. It does not compare cost with balance; both callers settle
// the amount beforehand.
void Upgrade::own(int cost) {
  // Read before the purchase, because the count-down needs the old balance to start from.
  const int before = storeManager::getCoins();
  // The coins and the bow in one write: a kill between them must not give one without the other.
  storeManager::purchase(cost, ownedKey(currentbow));
  // Run again so that the buy button gives way to the status display now that the key exists.
  ShowBow(currentbow);
  showCoins();
  // The balance counts down to what is left, so the player sees what the bow cost.
  if (coins)
    if (auto* count = coins->object().getComponent<engine::ui::CountUp>()) count->countFrom(before);
}

void Upgrade::playClick() {
  // The flag is static and would survive the scene change. hidePage() is not called on this way
  // out, so it is cleared here, as in homeClick().
  UIManager::isPopupOpend = false;
  shell::menuClick(world());
  static constexpr std::array<const char*, 2> kScenes = {"level1", "level2"};
  const int w = GameManager::selectedWorld;
  // Keeps the index below within the two scenes: world 1 takes kScenes[0], world 2 takes
  // kScenes[1]. Any other world goes to the "loading" scene with no level named.
  if (w < 1 || w > 2) {
    engine::log::warning("Upgrade: no level scene for world " + std::to_string(w));
    shell::loadScene(world(), "loading", "Upgrade");
    return;
  }
  loading::open(world(), kScenes[static_cast<std::size_t>(w - 1)], "Upgrade");
}

void Upgrade::homeClick() {
  UIManager::isPopupOpend = false;
  shell::menuClick(world());
  shell::loadScene(world(), "Menu", "Upgrade");
}

// Starts the closing animation only. The pop-up flag and the object stay on until hidePage(), so
// the map takes no presses in between.
void Upgrade::CloseAnim() {
  shell::menuClick(world());
  popup_anim::close(*this, board.get(), animated, initalpha);
}

void Upgrade::hidePage() {
  UIManager::isPopupOpend = false;
  object().setActive(false);
}

// Changes only the alpha, so the backdrop keeps its laid-out colour.
void Upgrade::FadeAlp(float val) {
  if (blackbg) blackbg->color.a = val;
}
