// Runs one level: objective, arrow budget, each finished shot by target kind, win or out of
// arrows, the aim/follow camera switch, and the statics that carry choices across scenes.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "gameplay/LevelTarget.h"

class ArrowAimer;

class GameManager : public engine::Component {
 public:
  // ---- set in the scene, in declaration order ----
  engine::Ref<ArrowAimer> aimingcam;  // the follow camera
  engine::Ref<engine::SceneObject> maincamera;
  int _levelscored = 0;
  // Listed target objects not hit yet.
  std::vector<engine::Ref<engine::SceneObject>> _hittargets;
  LevelTarget Targets;
  engine::Template audioClipObj;  // the level's sound object, made when the level wakes
  engine::Ref<engine::SceneObject> backGroundSoundObj;
  engine::Ref<engine::SceneObject> audioObj;
  // The level number used when the scene is opened without the menu.
  int tempLvlNo = 0;

  // ---- shared statics: live for the whole run and cross scene loads ----
  static inline bool paused = false;  // aiming blocked
  static engine::Ref<GameManager> singleton;
  static engine::Ref<GameManager> mee;
  static inline int currentlevel = 1;
  static inline int totalscore = 0;
  static inline int lvlNumber = 0;
  static inline int selectedCharacter = 2;  // 1 boy, 2 girl
  static inline int selectedWorld = 1;      // 1 forest, 2 city
  static inline int selectedBow = 1;        // 1..5
  static inline bool isCameFromStarting = false;

  // Why the level cannot go on, for the pages that tell the player.
  enum class Loss { None, OutOfArrows, VehicleThrough, TimeUp };
  Loss loss = Loss::None;
  // The objective board has been dismissed: play, and the clock of everything that can end the
  // level, has begun. Until then vehicles wait, so a level cannot be lost on its own pages.
  bool playBegun = false;
  // A level is running and its play has not begun yet.
  static bool waitingToBegin();
  // The words the pages use for a loss.
  static const char* lossText(Loss why);

  // One arrow's shot is over: count it, resolve what it hit, decide the level.
  void DecremetArrow(engine::SceneObject* hitedobj);
  void GetHittedScore(int no);
  int GetScore() const { return _levelscored; }
  void SwitchFollowCamera(engine::SceneObject* tar);
  void SwitchNormalCamera();
  void StopAim();
  // The continue offer hands control back: aiming is free again, also after a time-up.
  void ResumeAiming();
  void setBackGroundSoundClip();
  void showNormalAd();
  void showRewardAd();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void start() override;

 private:
  void applyKindRule(engine::SceneObject& target);
  void showArrowCount();
  std::string targetsText() const;
};

inline engine::Ref<GameManager> GameManager::singleton;
inline engine::Ref<GameManager> GameManager::mee;
