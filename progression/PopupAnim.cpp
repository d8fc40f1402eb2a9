// Pop-up page motion: tween values as the pages lay them out, "FadeAlp" called by name.
#include "progression/PopupAnim.h"

#include "engine/tween/Tween.h"

namespace popup_anim {

// Starts the shared tweens of a pop-up page. open raises the backdrop alpha, brings the board in
// and pops the items in list order; close shrinks them in reverse, moves the board out, lowers the
// alpha and calls hidePage on the page by name after 1 second.
void open(engine::Component& page, engine::SceneObject* board,
          const std::vector<engine::Ref<engine::SceneObject>>& animated, float alpha) {
  engine::tween::value(page.object(), 0.0f, alpha, 0.5f).onUpdate("FadeAlp");
  if (board) {
    board->transform().setLocalPosition({0, 0, 0});
    engine::tween::moveLocalY(board, 1000, 0.5f).from().ease("out-back");
  }
  for (std::size_t i = 0; i < animated.size(); ++i) {
    if (!animated[i]) continue;
    animated[i]->transform().setLocalScale({1, 1, 1});
    // An empty slot keeps its index, so the third item starts at 0.5 + 0.25 * 2 = 1.0 seconds even
    // if the second is missing.
    engine::tween::scaleXY(animated[i].get(), {0, 0}, 0.5f)
        .from()
        .delay(0.5f + 0.25f * static_cast<float>(i))
        .ease("spring");
  }
}

void close(engine::Component& page, engine::SceneObject* board,
           const std::vector<engine::Ref<engine::SceneObject>>& animated, float alpha) {
  for (std::size_t k = 0; k < animated.size(); ++k) {
    // With three items, k = 0 takes item 2 and k = 2 takes item 0 after 0.2 seconds. Counting k
    // upward keeps the unsigned index from wrapping below zero.
    const std::size_t i = animated.size() - 1 - k;
    if (animated[i])
      engine::tween::scaleXY(animated[i].get(), {0, 0}, 0.4f)
          .delay(0.1f * static_cast<float>(k))
          .ease("in-back");
  }
  if (board) {
    // An opening move still under way would pull against the closing one.
    engine::tween::stopAll(board);
    engine::tween::moveLocalY(board, 1000, 0.5f).delay(0.5f).ease("out-back");
  }
  engine::tween::value(page.object(), alpha, 0.0f, 0.5f).delay(0.4f).onUpdate("FadeAlp");
  page.invoke("hidePage", 1.0f);
}

}  // namespace popup_anim
