// The level complete page: the stored outcome of a won level, its medal, archer and buttons.
#include "progression/LevelComplete.h"

#include <array>
#include <string>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "gameplay/GameManager.h"
#include "gameplay/Header.h"
#include "gameplay/scaleAnim.h"
#include "progression/CharacterUI.h"
#include "progression/LevelRecords.h"
#include "progression/Saturating.h"
#include "progression/storeManager.h"
#include "shell/AdCalls.h"
#include "shell/AudioClipManager.h"
#include "shell/BGSoundManager.h"
#include "shell/PrefKeys.h"
#include "shell/loading.h"

namespace {

using engine::tween::moveLocalY;
using engine::tween::scaleXY;

// Turns a won level into stored results and an animated page. onEnable hides the medals and
// archers, starts the entry tweens, settles the results in one preference batch, and leaves the
// archer and the medal to delayed calls at 0.7 and 1.0 seconds. Settling and the medal both read
// the arrows left from GameManager, and settling also reads the level number, so it has to run
// before Next raises that number. The buttons then leave for another scene.
int arrowsLeft() {
  return GameManager::mee ? GameManager::mee->Targets.ArrowCount : 0;
}

void setText(const engine::Ref<engine::ui::Text>& label, int value) {
  if (label) label->text = std::to_string(value);
}

// The pulse is a scaleAnim on the object of the header's arrow label. Header, label and component
// may each be absent, and then nothing happens.
void stopArrowPulse() {
  if (Header::obj && Header::obj->arrowcount)
    if (auto* pulse = Header::obj->arrowcount->object().getComponent<scaleAnim>())
      pulse->setEnabled(false);
}

// The load happens at the end of the frame; a scene missing from the build list is reported there.
void leaveTo(engine::World& world, const std::string& scene) {
  world.requestScene(scene);
}

}  // namespace

void LevelComplete::describe(engine::ClassBuilder& c) {
  c.field("board", &LevelComplete::board);
  c.field("img", &LevelComplete::img);
  c.field("lbtn", &LevelComplete::lbtn);
  c.field("mbtn", &LevelComplete::mbtn);
  c.field("rbtn", &LevelComplete::rbtn);
  c.field("boyCharacter", &LevelComplete::boyCharacter);
  c.field("girlCharacter", &LevelComplete::girlCharacter);
  c.field("levelscore", &LevelComplete::levelscore);
  c.field("bestscore", &LevelComplete::bestscore);
  c.field("totalscore", &LevelComplete::totalscore);
  c.field("lvlCoins", &LevelComplete::lvlCoins);
  c.field("sh1", &LevelComplete::sh1);
  c.field("sh2", &LevelComplete::sh2);
  c.field("sh3", &LevelComplete::sh3);
  c.field("t1", &LevelComplete::t1);
  c.field("t2", &LevelComplete::t2);
  c.field("t3", &LevelComplete::t3);
  c.field("t4", &LevelComplete::t4);
  c.field("effect", &LevelComplete::effect);
  c.method("EnableCharacter", &LevelComplete::EnableCharacter);
  c.method("showMedal", &LevelComplete::showMedal);
  c.method("EnableEff", &LevelComplete::EnableEff);
  c.method("showAd", &LevelComplete::showAd);
  c.method("OnHomeClick", &LevelComplete::OnHomeClick);
  c.method("OnNextClick", &LevelComplete::OnNextClick);
  c.method("OnReplayClick", &LevelComplete::OnReplayClick);
  c.method("OnCloseClick", &LevelComplete::OnCloseClick);
  c.method("shareClick", &LevelComplete::shareClick);
}

// Integer division drops an unfinished group of five: 2 arrows left on level 12 pay 100 + 2 * 200
// + 200 = 700 coins, and level 4 with no arrows left pays 200. Each step saturates, so a huge
// input stops at the int limit.
int LevelComplete::reward(int arrows, int level) {
  using namespace saturating;
  return add(add(mul(arrows, 50), mul(level / 5, 200)), 200);
}

void LevelComplete::playSound(InGameSounds id) {
  if (AudioClipManager* sound = AudioClipManager::Instance(world())) sound->Play(id, 1.0f);
}

void LevelComplete::onEnable() {
  stopArrowPulse();
  BGSoundManager::Instance(world())->StopPlaying();
  playSound(InGameSounds::Win);

  // Entry tweens; every delay counts from the moment the page opens.
  struct Drop {
    engine::Ref<engine::SceneObject>* object;
    float from, delay;
  };
  // The table holds pointers to the members rather than copies, and a slot the layout left empty
  // is skipped. The board starts at once, the three buttons follow 0.1 seconds apart.
  for (const Drop& d : std::array<Drop, 4>{{{&board, 1000, 0.0f},
                                            {&lbtn, -1200, 0.7f},
                                            {&mbtn, -1200, 0.8f},
                                            {&rbtn, -1200, 0.9f}}})
    if (*d.object) moveLocalY(d.object->get(), d.from, 0.5f).from().delay(d.delay).ease("spring");
  if (img) scaleXY(img.get(), {0, 0}, 0.5f).from().delay(0.5f);

  // showMedal activates one medal and hides none, so medals from an earlier opening have to be
  // cleared here.
  for (auto* medal : {&sh1, &sh2, &sh3})
    if (*medal) (*medal)->setActive(false);

  struct Pop {
    engine::Ref<engine::SceneObject>* object;
    float delay;
  };
  for (const Pop& p : std::array<Pop, 4>{{{&t1, 0.7f}, {&t2, 0.8f}, {&t3, 0.9f}, {&t4, 1.0f}}})
    if (*p.object) scaleXY(p.object->get(), {0, 0}, 0.5f).from().delay(p.delay);

  if (boyCharacter) boyCharacter->setActive(false);
  if (girlCharacter) girlCharacter->setActive(false);
  CharacterUI::pagetype = "complete";
  invoke("EnableCharacter", 0.7f);

  settle();
  invoke("showMedal", 1.0f);
  showAd();
}

// Every stored write of the outcome happens here, before any button can be pressed, so closing
// the app on this page keeps it; one batch, so a kill part-way cannot keep the score without the
// coins or the coins without the unlock.
void LevelComplete::settle() {
  engine::prefs().batch([this] { settleInBatch(); });
}

void LevelComplete::settleInBatch() {
  auto& store = engine::prefs();
  const int score = GameManager::singleton ? GameManager::singleton->GetScore() : 0;
  setText(levelscore, score);

  const std::string bestKey = PrefKeys::bestScore(GameManager::currentlevel);
  const int best = store.getInt(bestKey, 0);
  if (best > score) {
    setText(bestscore, best);
  } else {
    setText(bestscore, score);
    store.setInt(bestKey, score);
  }

  GameManager::totalscore = saturating::add(GameManager::totalscore, score);
  store.setInt(PrefKeys::kTotalScore, GameManager::totalscore);
  setText(totalscore, GameManager::totalscore);

  const int coins = reward(arrowsLeft(), GameManager::lvlNumber);
  setText(lvlCoins, coins);
  storeManager::AddCoins(coins);

  // The counter only grows when the level just won is the newest open one.
  const std::string_view unlockKey = GameManager::selectedWorld == 1   ? PrefKeys::kLvlsUnlocked
                                     : GameManager::selectedWorld == 2 ? PrefKeys::kCitylvlsUnlocked
                                                                       : std::string_view{};
  if (!unlockKey.empty() && GameManager::lvlNumber == store.getInt(unlockKey, 1))
    store.setInt(unlockKey, saturating::add(GameManager::lvlNumber, 1));

  // The level's own best medal and score, for the map and the records pages, in keys of their
  // own: the shared best-score key above keeps its meaning.
  level_records::record(GameManager::selectedWorld, GameManager::lvlNumber,
                        level_records::medalFor(arrowsLeft()), score);
}

void LevelComplete::showMedal() {
  using level_records::Medal;
  const Medal won = level_records::medalFor(arrowsLeft());
  engine::Ref<engine::SceneObject>* medal = won == Medal::Gold     ? &sh1
                                            : won == Medal::Silver ? &sh2
                                                                   : &sh3;
  const InGameSounds sound = won == Medal::Gold     ? InGameSounds::Star1
                             : won == Medal::Silver ? InGameSounds::Star2
                                                    : InGameSounds::Star3;
  playSound(sound);
  if (*medal) {
    engine::SceneObject& m = **medal;
    m.setActive(true);
    glm::vec3 s{1, 1, 1};
    m.transform().setLocalScale(s);
    scaleXY(m, {3, 3}, 0.4f).from().ease("out-back");
  }
  EnableEff();
}

void LevelComplete::EnableEff() {
  if (effect) effect->setActive(true);
}

void LevelComplete::EnableCharacter() {
  // Fail writes the same static, so the page kind is set again right before playOn needs it.
  CharacterUI::pagetype = "complete";
  engine::Ref<engine::SceneObject>& figure =
      GameManager::selectedCharacter == 1 ? boyCharacter : girlCharacter;
  if (!figure) {
    engine::log::warning("LevelComplete: no archer figure for this character");
    return;
  }
  figure->setActive(true);
  engine::tween::scale(figure.get(), {0, 0, 0}, 1.0f).from();
  CharacterUI::playOn(*figure);
}

void LevelComplete::showAd() {
  engine::log::info("show ad");
  if (!AdCalls::showInterstitial("LC"))
    engine::log::info("LevelComplete: no ad manager (QlData) in this build; interstitial skipped");
}

void LevelComplete::OnHomeClick() {
  playSound(InGameSounds::Button);
  leaveTo(world(), "Menu");
}

void LevelComplete::OnNextClick() {
  playSound(InGameSounds::Button);
  // The step to the next level counts only if the scene change happens: a refused one must
  // leave the number alone, or a later Replay would open a level past the unlock gate.
  const int before = GameManager::lvlNumber;
  GameManager::lvlNumber = saturating::add(before, 1);
  // The check uses the raised number: Next from level 12 of world 1 gives 13 and leads to the map,
  // Next from 13 gives 14 and leads to the menu. World 2 ends after level 8 in the same way, and
  // other worlds have no end here.
  const bool pastEnd = (GameManager::selectedWorld == 1 && GameManager::lvlNumber > 13) ||
                       (GameManager::selectedWorld == 2 && GameManager::lvlNumber > 8);
  // The callback captures the old number by value, so it can still restore it after this method
  // has returned.
  loading::open(world(), pastEnd ? "Menu" : "LevelSelection", "LevelComplete (Next)", [before] {
    GameManager::lvlNumber = before;
    engine::log::error("LevelComplete (Next): the level number stays " + std::to_string(before));
  });
}

// Requests the running scene by its own name and leaves the level number alone, so the replay
// stays on the level just won.
void LevelComplete::OnReplayClick() {
  playSound(InGameSounds::Button);
  leaveTo(world(), world().sceneName());
}

void LevelComplete::OnCloseClick() {
  playSound(InGameSounds::Button);
  leaveTo(world(), "LevelSelection");
}

void LevelComplete::shareClick() {}
