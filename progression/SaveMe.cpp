// The continue offer: its texts, its opening animation, and the arrows it hands back.
#include "progression/SaveMe.h"

#include <string>
#include <utility>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "gameplay/GameManager.h"
#include "gameplay/Header.h"
#include "gameplay/UIManager.h"
#include "gameplay/scaleAnim.h"
#include "progression/PopupAnim.h"
#include "progression/Resultmanager.h"
#include "shell/AdCalls.h"
#include "shell/PrefKeys.h"

namespace {

// Offers more arrows when a level is lost, either from the stored stock or for a rewarded video.
// Open picks the side to show by the stored count; useArrows pays from the stock and giveReward
// pays out a video, and both go through addArrows, which changes the running level and its header.
// Close turns the offer down and leads to the failed page. The level, header and UI manager are
// reached through static references that are tested before use.
void stopArrowPulse() {
  if (Header::obj && Header::obj->arrowcount)
    if (auto* pulse = Header::obj->arrowcount->object().getComponent<scaleAnim>())
      pulse->setEnabled(false);
}

}  // namespace

void SaveMe::describe(engine::ClassBuilder& c) {
  c.field("animated", &SaveMe::animated);
  c.field("initalpha", &SaveMe::initalpha);
  c.field("board", &SaveMe::board);
  c.field("blackbg", &SaveMe::blackbg);
  c.field("desc", &SaveMe::desc);
  c.field("arrowCountTxt", &SaveMe::arrowCountTxt);
  c.field("watchBtn", &SaveMe::watchBtn);
  c.field("use3Btn", &SaveMe::use3Btn);
  c.field("use5Btn", &SaveMe::use5Btn);
  c.field("use10Btn", &SaveMe::use10Btn);
  c.field("titletxt", &SaveMe::titletxt);
  c.method("Open", &SaveMe::Open);
  c.method("use3Click", &SaveMe::use3Click);
  c.method("use5Click", &SaveMe::use5Click);
  c.method("use10Click", &SaveMe::use10Click);
  c.method("wathcClick", &SaveMe::wathcClick);
  c.method("giveReward", &SaveMe::giveReward);
  c.method("Close", &SaveMe::Close);
}

void SaveMe::awake() {
  // The reference is set before the object is switched off, so the continue offer's provider can
  // still find the hidden page and call Open on it.
  mee = this;
  object().setActive(false);
}

void SaveMe::Open() {
  ++openCount;
  object().setActive(true);
  const int stored = engine::prefs().getInt(PrefKeys::kArrowsCount, 0);
  // Three is the smallest amount a use button takes. With 2 stored, no use button can be paid, so
  // the video button shows instead and the count reads 3, which is what a video gives.
  const bool enough = stored >= 3;
  if (titletxt) {
    const GameManager* gm = GameManager::mee.get();
    // Without a running level, or with a loss other than time-up, the title speaks of arrows.
    titletxt->text = gm && gm->loss == GameManager::Loss::TimeUp ? "Time is up!" : "Out of arrows!";
  }
  if (desc) desc->text = enough ? "Use arrows to complete level" : "watch video to get";
  if (arrowCountTxt) arrowCountTxt->text = enough ? std::to_string(stored) : "3";
  if (watchBtn) watchBtn->setActive(!enough);
  // A button the store cannot pay for would do nothing.
  const std::pair<engine::Ref<engine::SceneObject>*, int> uses[] = {
      {&use3Btn, 3}, {&use5Btn, 5}, {&use10Btn, 10}};
  // With 7 stored, the buttons for 3 and 5 show and the one for 10 is hidden.
  for (auto [button, k] : uses)
    if (*button) (*button)->setActive(stored >= k);
  stopArrowPulse();

  // The motion starts last, once the object is active and the buttons on offer are settled.
  popup_anim::open(*this, board.get(), animated, initalpha);
}

// Stored arrows are spent only when they are there: a short store gives nothing and the offer
// stays open, so the count never goes below zero and no arrows come from nowhere.
void SaveMe::useArrows(int k) {
  auto& store = engine::prefs();
  // The count is read again here, since the buttons only reflect what was stored when the offer
  // opened.
  const int stored = store.getInt(PrefKeys::kArrowsCount, 0);
  if (stored < k) {
    engine::log::info("SaveMe: " + std::to_string(k) + " arrows asked for, " +
                      std::to_string(stored) + " stored; nothing given");
    return;
  }
  stopArrowPulse();
  addArrows(k);
  store.setInt(PrefKeys::kArrowsCount, stored - k);
  object().setActive(false);
}

void SaveMe::wathcClick() {
  engine::log::info("watch click");
  // This only asks for the video. The arrows come through giveReward once the reward is paid, and
  // the offer stays open until then. The health type matters, as Resultmanager pays out no other.
  if (!AdCalls::showRewardVideo(RewardAdCall::Health_reward))
    engine::log::info("SaveMe: no ad manager (QlData) in this build; rewarded video skipped");
}

void SaveMe::giveReward() {
  world().setTimeScale(1.0f);
  stopArrowPulse();
  // The amount must match the "3" that Open shows beside the video button.
  addArrows(3);
  object().setActive(false);
}

void SaveMe::addArrows(int k) {
  GameManager* level = GameManager::mee.get();
  if (!level) {
    engine::log::warning("SaveMe: no level running; the arrows have nowhere to go");
    return;
  }
  // The arrows are added to those still left, which may be some after a time-up: 1 left and 3
  // given make 4. The header text is then written from the new total.
  level->Targets.ArrowCount += k;
  if (Header::obj && Header::obj->arrowcount)
    Header::obj->arrowcount->text = std::to_string(level->Targets.ArrowCount);
  // A time-up blocked aiming before the offer opened; the new arrows must be shootable.
  level->ResumeAiming();
}

void SaveMe::Close() {
  world().setTimeScale(1.0f);
  // The offer is hidden before the failed page opens, so the two are not shown together.
  object().setActive(false);
  if (UIManager::obj)
    UIManager::obj->ShowFail();
  else
    engine::log::warning("SaveMe: no UIManager to open the failed page");
}

void SaveMeBackdrop::describe(engine::ClassBuilder& c) {
  c.method("FadeAlp", &SaveMeBackdrop::FadeAlp);
}

// Only the alpha changes and the image keeps its colour; an object without an image is left as it
// is.
void SaveMeBackdrop::FadeAlp(float alpha) {
  if (auto* image = object().getComponent<engine::ui::Image>()) image->color.a = alpha;
}
