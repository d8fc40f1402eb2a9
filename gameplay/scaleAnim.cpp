// The low-arrows pulse: grow, shrink, repeat, with a warning sound at each growth.
#include "gameplay/scaleAnim.h"

#include "engine/core/SceneObject.h"
#include "engine/tween/Tween.h"
#include "shell/AudioClipManager.h"

void scaleAnim::describe(engine::ClassBuilder& c) {
  c.field("timeValue", &scaleAnim::timeValue);
  c.field("scaleValue", &scaleAnim::scaleValue);
  c.field("isStartAnim", &scaleAnim::isStartAnim);
  // These names must match the strings passed to invoke and cancelInvoke below.
  c.method("scaleIn", &scaleAnim::scaleIn);
  c.method("scaleOut", &scaleAnim::scaleOut);
}

void scaleAnim::onEnable() {
  // Set before scaleIn, which returns at once while the flag is false.
  isStartAnim = true;
  scaleIn();
}

void scaleAnim::scaleIn() {
  if (!isStartAnim) return;
  if (AudioClipManager* sound = AudioClipManager::Instance(world()))
    sound->Play(InGameSounds::OutOfArrow, 1.0f);
  engine::tween::scaleXY(object(), {scaleValue, scaleValue}, timeValue).ease("linear");
  // At the default 0.5 the steps alternate every half second, so the warning sounds once a second.
  invoke("scaleOut", timeValue);
}

void scaleAnim::scaleOut() {
  if (!isStartAnim) return;
  engine::tween::scaleXY(object(), {1.0f, 1.0f}, timeValue).ease("linear");
  invoke("scaleIn", timeValue);
}

void scaleAnim::onDisable() {
  isStartAnim = false;
  // Either step may be pending, so both are cancelled; the scale is reset last, after the tweens
  // that would overwrite it stop.
  cancelInvoke("scaleIn");
  cancelInvoke("scaleOut");
  engine::tween::stopAll(object());
  transform().setLocalScale(glm::vec3(1.0f));
}
