// A number label that counts up to its value when it appears: the text stays the value the
// game set, and only what is drawn runs from 0 to it.
#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

// Sits beside a Text. From `delay` seconds after it is enabled, for `duration` seconds of game
// time, the label draws a number easing from 0 up to the integer its text holds; text that is
// no integer draws as it is. The count follows the text when the game changes it meanwhile.
class CountUp : public Component {
 public:
  float delay = 0.0f;
  float duration = 0.5f;

  static void describe(ClassBuilder& c);

  // The number shown `elapsed` seconds after enabling, for a label whose value is `value`.
  long long shownAt(long long value, float elapsed) const;

 protected:
  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  void show();
  float elapsed_ = 0.0f;
};

}  // namespace engine::ui
