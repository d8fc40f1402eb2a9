// The UI skin: a palette and named styles (panel, buttons, header, chips, medal parts) that
// images pick by name, read from a content file so the look changes without code.
#pragma once

#include <filesystem>
#include <glm/vec4.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/render/FrameData.h"

namespace engine::ui {

// How a styled image draws: its fill (multiplied by the image's own colour, so fades and
// tints still work) and the shape around it. Sizes are reference pixels.
struct Style {
  glm::vec4 fill{1.0f};
  render::UiShape shape;
};

class Skin {
 public:
  // Reads a skin from JSON text: { "palette": { name: "#rrggbb[aa]" },
  //   "styles": { name: { "shape": "box|star|ribbon", "fill", "border", "borderColor",
  //   "radius", "shadow", "gradient" } } }. Colours are palette names or hex. A bad entry is
  // warned about and skipped; the rest of the skin still loads. Null only when the text is no
  // JSON object at all.
  static std::shared_ptr<const Skin> parse(std::string_view text, const std::string& source);
  // Null (warned) when the file is missing or unreadable.
  static std::shared_ptr<const Skin> load(const std::filesystem::path& file);

  const Style* find(std::string_view name) const;
  std::size_t size() const { return styles_.size(); }

 private:
  std::unordered_map<std::string, Style> styles_;
};

// Parses "#rgb", "#rrggbb" or "#rrggbbaa".
std::optional<glm::vec4> parseHexColor(std::string_view hex);

}  // namespace engine::ui
