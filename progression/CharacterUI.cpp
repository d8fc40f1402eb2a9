// The result animation of an archer figure on the complete and failed pages.
#include "progression/CharacterUI.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

void CharacterUI::describe(engine::ClassBuilder& c) {
  c.field("delayplay", &CharacterUI::delayplay);
  c.method("DelayPlayAnim", &CharacterUI::DelayPlayAnim);
}

void CharacterUI::awake() {
  instance = this;
}

void CharacterUI::onEnable() {
  // Looked up each time: the figure may have been rebuilt since it was last shown.
  anim = object().getComponent<engine::Animator>();
}

void CharacterUI::DelayPlayAnim() {
  if (!anim) {
    engine::log::warning("CharacterUI: figure '" + object().name() + "' has no animator");
    return;
  }
  if (pagetype == "fail")
    anim->setTrigger("fail");
  else if (pagetype == "complete")
    anim->setTrigger("win");
}

void CharacterUI::playOn(engine::SceneObject& figure) {
  CharacterUI* target = instance.get();
  if (!target) {
    target = figure.getComponent<CharacterUI>();
    if (!target) {
      engine::log::warning("CharacterUI: figure '" + figure.name() + "' has no CharacterUI");
      return;
    }
    instance = target;
  }
  target->DelayPlayAnim();
}
