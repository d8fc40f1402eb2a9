// A text label: UTF-8 string, font size in reference pixels, colour with alpha, alignment, bold.
#pragma once

#include <array>
#include <cstdint>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/render/Icons.h"

namespace engine::ui {

// Where the text sits in its box.
enum class TextAlignment {
  TopLeft,
  Top,
  TopRight,
  Left,
  Center,
  Right,
  BottomLeft,
  Bottom,
  BottomRight
};

constexpr auto enumNames(TextAlignment) {
  using A = TextAlignment;
  return std::to_array<EnumName<A>>({
      {A::TopLeft, "top-left"},
      {A::Top, "top"},
      {A::TopRight, "top-right"},
      {A::Left, "left"},
      {A::Center, "center"},
      {A::Right, "right"},
      {A::BottomLeft, "bottom-left"},
      {A::Bottom, "bottom"},
      {A::BottomRight, "bottom-right"},
  });
}

// An icon of the icon font by name; value n > 0 is render::kIconGlyphs[n - 1].
enum class Icon : std::uint8_t { None = 0 };

constexpr auto enumNames(Icon) {
  std::array<EnumName<Icon>, render::kIconGlyphs.size() + 1> names{};
  names[0] = {Icon::None, "none"};
  for (std::size_t i = 0; i < render::kIconGlyphs.size(); ++i)
    names[i + 1] = {static_cast<Icon>(i + 1), render::kIconGlyphs[i].name};
  return names;
}

// The icon's code point; 0 for none.
char32_t codepointOf(Icon icon);

// Text is laid out and measured by the renderer, which owns the font. The box is the element's
// RectBox; long lines wrap at spaces unless `wrap` is off.
class Text : public Component {
 public:
  std::string text;
  float fontSize = 24.0f;
  glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
  TextAlignment alignment = TextAlignment::Center;
  bool bold = false;
  bool wrap = true;
  // Shown instead of the text, from the icon font, in the same size, colour and place.
  Icon icon = Icon::None;
  // Text too big for its box shrinks to fit, down to this size (reference pixels); 0 keeps
  // the size whatever happens.
  float minFontSize = 12.0f;
  // What draws in place of `text` while set (a number counting up to it); `text` stays what
  // the game set, for everything that reads it.
  std::optional<std::string> shownText;
  // Labels let taps through to whatever is below them (their button, usually).
  bool hitTarget = false;

  static void describe(ClassBuilder& c);

 protected:
  void awake() override;
};

// A rough width of the widest line in reference pixels, for layouts that must guess before the
// renderer measures (about right for the game's sans-serif font).
float estimateTextWidth(std::string_view utf8, float fontSize, bool bold = false);

}  // namespace engine::ui
