// Open and close animations of the pop-up pages.
#include "shell/PopupPage.h"

#include "engine/core/SceneObject.h"
#include "engine/tween/Tween.h"

namespace shell {

namespace tw = engine::tween;

// Opening and closing are built from engine tweens on three kinds of target: the page's own object
// carries the backdrop fade, the board slides and the items scale. The fade tween reaches FadeAlp
// by its name, so the method must stay registered here. Both animations first stop the tweens on
// each target, so a page can be reopened or closed midway.
void PopupPage::describe(engine::ClassBuilder& c) {
  c.field("board", &PopupPage::board);
  c.field("blackbg", &PopupPage::blackbg);
  c.field("animated", &PopupPage::animated);
  c.field("initalpha", &PopupPage::initalpha);
  c.method("FadeAlp", &PopupPage::FadeAlp);
}

void PopupPage::FadeAlp(float val) {
  if (blackbg) blackbg->setAlpha(val);
}

void PopupPage::openAnimation() {
  tw::stopAll(object());
  FadeAlp(0.0f);
  tw::value(object(), 0.0f, initalpha, 0.5f).onUpdate("FadeAlp");
  if (engine::SceneObject* b = board.get()) {
    tw::stopAll(*b);
    b->transform().setLocalPosition(glm::vec3(0.0f));
    tw::moveLocalY(*b, 1000.0f, 0.5f).from().ease("out-back");
  }
  for (std::size_t i = 0; i < animated.size(); ++i) {
    engine::SceneObject* item = animated[i].get();
    if (!item) continue;
    tw::stopAll(*item);
    // A stopped tween may leave the item at a partial scale, and full size is where this one has
    // to end. Item 2 starts at 0.5 + 0.25 * 2 = 1.0 s.
    item->transform().setLocalScale(glm::vec3(1.0f));
    tw::scaleXY(*item, {0.0f, 0.0f}, 0.5f)
        .from()
        .delay(0.5f + 0.25f * static_cast<float>(i))
        .ease("spring");
  }
}

void PopupPage::closeAnimation() {
  tw::stopAll(object());
  for (std::size_t k = 0; k < animated.size(); ++k) {
    // Last item first: of three, item 2 shrinks at 0 s and item 0 at 0.2 s.
    engine::SceneObject* item = animated[animated.size() - 1 - k].get();
    if (!item) continue;
    tw::stopAll(*item);  // an item still popping open must not fight its close
    tw::scaleXY(*item, {0.0f, 0.0f}, 0.4f).delay(0.1f * static_cast<float>(k)).ease("in-back");
  }
  if (engine::SceneObject* b = board.get()) {
    tw::stopAll(*b);
    // Ends at 0.5 + 0.5 = 1.0 s, which is kCloseSeconds; change them together.
    tw::moveLocalY(*b, 1000.0f, 0.5f).delay(0.5f).ease("out-back");
  }
  tw::value(object(), initalpha, 0.0f, 0.5f).delay(0.4f).onUpdate("FadeAlp");
}

}  // namespace shell
