// A text label: UTF-8 string, font size in reference pixels, colour with alpha, alignment, bold.
#pragma once

#include <glm/vec4.hpp>
#include <string>
#include <string_view>

#include "engine/core/Component.h"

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
