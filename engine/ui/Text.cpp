// Text labels: their scene fields and a width estimate.
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

void Text::describe(ClassBuilder& c) {
  c.field("text", &Text::text);
  c.field("fontSize", &Text::fontSize);
  c.field("color", &Text::color);
  c.field("alignment", &Text::alignment);
  c.field("bold", &Text::bold);
  c.field("wrap", &Text::wrap);
  c.field("icon", &Text::icon);
  c.field("minFontSize", &Text::minFontSize);
  c.field("hitTarget", &Text::hitTarget);
}

void Text::awake() {
  warnIfNoCanvas(*this, "Text");
  if (icon != Icon::None && !text.empty())
    log::warning("UI: " + object().path() + " has both a text and an icon; the icon is shown");
}

char32_t codepointOf(Icon icon) {
  const auto i = static_cast<std::size_t>(icon);
  // Both None and a value past the end of the table give 0, which callers can test as "no icon".
  return i > 0 && i <= render::kIconGlyphs.size() ? render::kIconGlyphs[i - 1].codepoint : 0;
}

// Counts the characters of the longest line: "AB\nABCD" at size 24, not bold, gives 4 * 0.56 * 24
// = 53.76.
float estimateTextWidth(std::string_view utf8, float fontSize, bool bold) {
  // Average advance of mixed-case text in a sans-serif face, in ems.
  const float em = bold ? 0.62f : 0.56f;
  std::size_t widest = 0;
  std::size_t start = 0;
  while (start <= utf8.size()) {
    // Without a further newline, find returns npos and min cuts it to the size; start then passes
    // the size and the loop ends.
    const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
    widest = std::max(widest, utf8::length(utf8.substr(start, end - start)));
    start = end + 1;
  }
  return static_cast<float>(widest) * em * fontSize;
}

}  // namespace engine::ui
