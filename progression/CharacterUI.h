// An archer figure on a result page: remembers which page is showing and plays that page's
// animation ("win" or "fail") on the figure's animator.
#pragma once

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

class CharacterUI : public engine::Component {
 public:
  // "complete" or "fail"; set by the result pages and kept for the rest of the run.
  static inline std::string pagetype = "fail";
  static inline engine::Ref<CharacterUI> instance;

  engine::Ref<engine::Animator> anim;
  float delayplay = 0.0f;  // laid out with the figure; nothing reads it

  void DelayPlayAnim();

  // The figure a result page just showed: `instance` if it is live, else the given figure's own
  // component, so a figure whose component died never leaves the page without its animation.
  static void playOn(engine::SceneObject& figure);

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void onEnable() override;
};
