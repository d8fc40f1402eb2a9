// The objective board that drops in at level start and goes with a tap; its dismissal is
// what lets aiming begin.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

class LevelTargetDisplay : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> targetdisplay;
  engine::Ref<engine::SceneObject> board;  // the panel that moves
  engine::Ref<engine::ui::Text> firstMedalTxt;
  engine::Ref<engine::ui::Text> secondMedalTxt;
  engine::Ref<engine::ui::Text> thirdMedalTxt;

  static engine::Ref<LevelTargetDisplay> obj;
  // The objective text, written by level play when the level starts.
  static inline std::string dtext;

  void HideBoard();
  void Disable();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;
};

inline engine::Ref<LevelTargetDisplay> LevelTargetDisplay::obj;
