// Counting a label's number up over its entry time.
#include "engine/ui/CountUp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

// Whole decimal integers only ("750", "-20"): "1/3" or "Cost: 50" are not counts.
bool parseCount(const std::string& s, long long& out) {
  const char* end = s.data() + s.size();
  // from_chars stops at the first character it can't use, so "1/3" leaves p short of the end; a
  // number too big for long long sets ec.
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return !s.empty() && ec == std::errc() && p == end;
}

}  // namespace

void CountUp::describe(ClassBuilder& c) {
  c.field("delay", &CountUp::delay);
  c.field("duration", &CountUp::duration);
  c.field("countOnEnable", &CountUp::countOnEnable);
}

long long CountUp::shownAt(long long value, float elapsed) const {
  // Before the wait is over the clamp holds t at 0, which shows start_.
  const float t = std::isfinite(duration) && duration > 0.0f
                      ? std::clamp((elapsed - wait_) / duration, 0.0f, 1.0f)
                      : (elapsed >= wait_ ? 1.0f : 0.0f);
  // Out-quad: quick at first, settling onto the value.
  const double eased = 1.0 - double(1.0f - t) * double(1.0f - t);
  // Counting 6500 down to 5000, halfway gives t 0.5, eased 0.75 and 6500 - 1125 = 5375. At the end
  // the value is returned as it is, with no rounding through double.
  return t >= 1.0f ? value : start_ + std::llround(double(value - start_) * eased);
}

void CountUp::countFrom(long long start) {
  start_ = start;
  wait_ = 0.0f;
  elapsed_ = 0.0f;
  counting_ = true;
  show();
}

void CountUp::onEnable() {
  start_ = 0;
  wait_ = delay;
  elapsed_ = 0.0f;
  counting_ = countOnEnable;
  // Runs even when not counting, to clear any shownText.
  show();
}

void CountUp::onDisable() {
  counting_ = false;
  if (Text* text = object().getComponent<Text>()) text->shownText.reset();
}

void CountUp::lateUpdate() {
  if (!counting_) return;
  elapsed_ += world().time().deltaTime;
  show();
}

void CountUp::show() {
  Text* text = object().getComponent<Text>();
  if (!text) return;
  // With delay 0.2 and duration 0.5 the count ends at 0.7; a negative duration counts as 0.
  if (counting_ && elapsed_ >= wait_ + std::max(duration, 0.0f)) counting_ = false;
  long long value = 0;
  // Text that is no integer leaves counting_ on, so a number set before the end joins the count
  // partway.
  if (!counting_ || !parseCount(text->text, value)) {
    text->shownText.reset();
    return;
  }
  text->shownText = std::to_string(shownAt(value, elapsed_));
}

}  // namespace engine::ui
