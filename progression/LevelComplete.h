// The level complete page: settles a won level (score, best, total, coin reward, next-level
// unlock) the moment it opens, then shows the medal and the archer and offers the ways out.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "shell/SoundIds.h"

class LevelComplete : public engine::Component {
 public:
  // ---- set in the page layout, in declaration order ----
  engine::Ref<engine::SceneObject> board;
  engine::Ref<engine::SceneObject> img;
  engine::Ref<engine::SceneObject> lbtn;
  engine::Ref<engine::SceneObject> mbtn;
  engine::Ref<engine::SceneObject> rbtn;
  engine::Ref<engine::SceneObject> boyCharacter;
  engine::Ref<engine::SceneObject> girlCharacter;
  engine::Ref<engine::ui::Text> levelscore;
  engine::Ref<engine::ui::Text> bestscore;
  engine::Ref<engine::ui::Text> totalscore;
  engine::Ref<engine::ui::Text> lvlCoins;
  engine::Ref<engine::SceneObject> sh1;
  engine::Ref<engine::SceneObject> sh2;
  engine::Ref<engine::SceneObject> sh3;
  engine::Ref<engine::SceneObject> t1;
  engine::Ref<engine::SceneObject> t2;
  engine::Ref<engine::SceneObject> t3;
  engine::Ref<engine::SceneObject> t4;
  engine::Ref<engine::SceneObject> effect;

  // The coins a won level pays: 50 per arrow left, 200 per full five levels, 200 more.
  static int reward(int arrowsLeft, int level);

  void EnableCharacter();
  void showMedal();
  void EnableEff();
  void showAd();
  void OnHomeClick();
  void OnNextClick();
  void OnReplayClick();
  void OnCloseClick();
  void shareClick();

  static void describe(engine::ClassBuilder& c);

 protected:
  void onEnable() override;

 private:
  void settle();
  void settleInBatch();
  void playSound(InGameSounds id);
};
