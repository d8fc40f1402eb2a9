// The first level's help page: fades and drops in, closes at once on a tap.
#include "gameplay/HelpPopUp.h"

#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "engine/tween/Tween.h"
#include "gameplay/UIManager.h"

void HelpPopUp::describe(engine::ClassBuilder& c) {
  c.field("board", &HelpPopUp::board);
  c.field("blackbg", &HelpPopUp::blackbg);
  c.field("animated", &HelpPopUp::animated);
  c.field("initalpha", &HelpPopUp::initalpha);
  c.method("Open", &HelpPopUp::Open);
  c.method("Close", &HelpPopUp::Close);
  c.method("FadeAlp", &HelpPopUp::FadeAlp);
}

void HelpPopUp::awake() {
  instance = this;
  object().setActive(false);
}

void HelpPopUp::Open() {
  object().setActive(true);
  // A second opening starts the animation over, not on top of the first one's leftovers.
  engine::tween::stopAll(object());
  engine::tween::value(object(), 0.0f, initalpha, 0.5f).onUpdate("FadeAlp");
  if (board) {
    engine::tween::stopAll(*board);
    board->transform().setLocalPosition(glm::vec3(0.0f));
    engine::tween::moveLocalY(*board, 1000.0f, 0.5f).from().ease("out-back");
  }
  for (std::size_t i = 0; i < animated.size(); ++i) {
    engine::SceneObject* item = animated[i].get();
    if (!item) continue;
    engine::tween::stopAll(*item);
    item->transform().setLocalScale(glm::vec3(1.0f));
    engine::tween::scaleXY(*item, {0.0f, 0.0f}, 0.5f)
        .from()
        .delay(0.5f + 0.25f * static_cast<float>(i))
        .ease("spring");
  }
}

void HelpPopUp::update() {
  if (world().system<engine::Pointer>().down()) Close();
}

void HelpPopUp::Close() {
  object().setActive(false);
  if (UIManager::obj) UIManager::obj->ShowTarget();
}

void HelpPopUp::FadeAlp(float val) {
  if (blackbg) blackbg->setAlpha(val);
}
