// Text labels: their scene fields, the alignment names and a width estimate.
#include "engine/ui/Text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

namespace {
constexpr std::array<std::pair<TextAlignment, std::string_view>, 9> kAlignments{{
    {TextAlignment::TopLeft, "top-left"},
    {TextAlignment::Top, "top"},
    {TextAlignment::TopRight, "top-right"},
    {TextAlignment::Left, "left"},
    {TextAlignment::Center, "center"},
    {TextAlignment::Right, "right"},
    {TextAlignment::BottomLeft, "bottom-left"},
    {TextAlignment::Bottom, "bottom"},
    {TextAlignment::BottomRight, "bottom-right"},
}};
}  // namespace

std::string_view alignmentName(TextAlignment a) {
  for (const auto& [value, name] : kAlignments)
    if (value == a) return name;
  return "center";
}

void Text::describe(ClassBuilder& c) {
  c.field("text", &Text::text);
  c.field("fontSize", &Text::fontSize);
  c.field("color", &Text::color);
  c.field("alignment", &Text::alignment);
  c.field("bold", &Text::bold);
  c.field("wrap", &Text::wrap);
  c.field("hitTarget", &Text::hitTarget);
}

void Text::awake() {
  warnIfNoCanvas(*this, "Text");
}

float estimateTextWidth(std::string_view utf8, float fontSize, bool bold) {
  // Average advance of mixed-case text in a sans-serif face, in ems.
  const float em = bold ? 0.62f : 0.56f;
  std::size_t widest = 0;
  std::size_t start = 0;
  while (start <= utf8.size()) {
    const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
    widest = std::max(widest, utf8::length(utf8.substr(start, end - start)));
    start = end + 1;
  }
  return static_cast<float>(widest) * em * fontSize;
}

}  // namespace engine::ui

namespace engine {

void Codec<ui::TextAlignment>::read(ui::TextAlignment& v, const Json& j, FieldContext& ctx) {
  if (j.is_string()) {
    const auto name = j.get<std::string>();
    for (const auto& [value, n] : ui::kAlignments)
      if (n == name) {
        v = value;
        return;
      }
  }
  std::string names;
  for (const auto& entry : ui::kAlignments)
    names += (names.empty() ? "" : ", ") + std::string(entry.second);
  ctx.error("expected an alignment (" + names + "), got " +
            (j.is_string() ? "\"" + j.get<std::string>() + "\"" : codec_detail::jsonTypeName(j)));
}

}  // namespace engine
