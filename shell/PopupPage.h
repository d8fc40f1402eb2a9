// The look the pop-up pages share: a black backdrop that fades in to `initalpha`, a board that
// drops in from above with an overshoot, and the board's items popping open one after another;
// and the same in reverse on close. Settings, ExitPopUp and HelpPopUp are pages of this kind.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"

namespace shell {

class PopupPage : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> board;  // the panel that drops in
  engine::Ref<engine::ui::Image> blackbg;  // full-screen backdrop; only its alpha changes
  std::vector<engine::Ref<engine::SceneObject>> animated;  // items that pop open, in order
  float initalpha = 0.8f;

  // Seconds from the start of a close until the page is left.
  static constexpr float kCloseSeconds = 1.0f;

  // Backdrop alpha, from the fade tweens; red, green and blue stay.
  void FadeAlp(float val);

  // Fields and methods every pop-up page has; each page's describe() calls this first.
  static void describe(engine::ClassBuilder& c);

 protected:
  // Starts over from the beginning each time, whatever an earlier open or close left behind.
  void openAnimation();
  void closeAnimation();
};

}  // namespace shell
