// A number label that counts up to its value when it appears: the text stays the value the
// game set, and only what is drawn runs from 0 to it.
#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

// Sits beside a Text. From `delay` seconds after it is enabled, for `duration` seconds of game
// time, the label draws a number easing from 0 up to the integer its text holds; text that is
// no integer draws as it is. The count follows the text when the game changes it meanwhile.
// A label that should not count when it appears (a balance) turns `onEnable` off and is counted
// from its old value by countFrom when the game changes it.
class CountUp : public Component {
 public:
  float delay = 0.0f;
  float duration = 0.5f;
  bool countOnEnable = true;

  static void describe(ClassBuilder& c);

  // The number shown `elapsed` seconds after the count began, for a label whose value is
  // `value`, counting from `start_`.
  long long shownAt(long long value, float elapsed) const;
  // Counts from `start` to what the text now holds, at once (no delay): 6500 down to 5000.
  void countFrom(long long start);

 protected:
  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  void show();
  float elapsed_ = 0.0f;
  float wait_ = 0.0f;  // the delay of the count under way
  long long start_ = 0;
  bool counting_ = false;
};

}  // namespace engine::ui
