// Reading the skin file: palette colours, then the styles that use them.
#include "engine/ui/Skin.h"

#include <array>
#include <utility>

#include "engine/core/Reflect.h"
#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"

namespace engine::ui {

namespace {

// A skin names a few dozen styles; a file far larger than that is not one.
constexpr std::size_t kMaxSkinBytes = 1u << 20;
// Palette, styles, a style's fields: anything deeper is no skin.
constexpr int kMaxSkinDepth = 8;

// Names are matched exactly, so "Star" counts as unknown. A new kind needs a row here and its name
// in the unknown-shape warning of Skin::parse.
constexpr std::array<std::pair<std::string_view, render::UiShapeKind>, 3> kShapes{{
    {"box", render::UiShapeKind::RoundedBox},
    {"star", render::UiShapeKind::Star},
    {"ribbon", render::UiShapeKind::Ribbon},
}};

// Gives 0..15, or -1 for any other character, which parseHexColor turns into a refusal of the
// whole colour.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Refuses a wrong length or a single bad digit outright, so a caller gets a whole colour or
// nothing. Each channel is two hex digits over 255: "#80ff00" gives 128/255, 1 and 0.
std::optional<glm::vec4> parseHexColor(std::string_view hex) {
  if (hex.empty() || hex[0] != '#') return std::nullopt;
  hex.remove_prefix(1);
  const bool shortForm = hex.size() == 3;
  if (!shortForm && hex.size() != 6 && hex.size() != 8) return std::nullopt;
  // Starts at 1 so alpha stays opaque when only three channels are written.
  glm::vec4 c{1.0f};
  const std::size_t channels = shortForm ? 3 : hex.size() / 2;
  for (std::size_t i = 0; i < channels; ++i) {
    // The short form uses each digit twice: "#f80" gives 15 * 16 + 15 = 255, 8 * 16 + 8 = 136 and
    // 0, the same as "#ff8800".
    int hi = hexDigit(hex[shortForm ? i : 2 * i]);
    int lo = hexDigit(hex[shortForm ? i : 2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    c[int(i)] = float(hi * 16 + lo) / 255.0f;
  }
  return c;
}

// The palette is read before the styles because their colours are looked up in it. A document
// without "styles" gives an empty skin, not null, so callers can still use find().
std::shared_ptr<const Skin> Skin::parse(std::string_view text, const std::string& source) {
  io::JsonResult doc = io::parseJson(text, /*allowComments=*/false, kMaxSkinDepth);
  if (!doc.ok()) {
    log::warning("skin: " + source + " is not valid JSON (" + doc.problem + "); no styles loaded");
    return nullptr;
  }
  Json root = std::move(doc.value);
  if (!root.is_object()) {
    log::warning("skin: " + source + " is not a JSON object; no styles loaded");
    return nullptr;
  }
  std::unordered_map<std::string, glm::vec4> palette;
  if (const auto p = root.find("palette"); p != root.end() && p->is_object()) {
    for (const auto& [name, value] : p->items()) {
      auto c = value.is_string() ? parseHexColor(value.get<std::string>()) : std::nullopt;
      if (c)
        palette[name] = *c;
      else
        log::warning("skin: " + source + ": palette colour \"" + name + "\" is no #hex colour");
    }
  }
  auto skin = std::make_shared<Skin>();
  const auto styles = root.find("styles");
  if (styles == root.end() || !styles->is_object()) {
    log::warning("skin: " + source + " has no \"styles\" object");
    return skin;
  }
  for (const auto& [name, entry] : styles->items()) {
    const std::string where = "skin: " + source + ": style \"" + name + "\"";
    if (!entry.is_object()) {
      log::warning(where + " is not an object; skipped");
      continue;
    }
    // Cleared by the helpers below. Reading goes on after a bad field, so one load reports the
    // problems of the whole style before it is dropped.
    bool ok = true;
    // The palette is asked first, so an entry named "#fff" would win over the hex colour. An
    // absent key takes the fallback and is no error.
    auto colour = [&, &entry = entry](const char* key, glm::vec4 fallback) {
      const auto it = entry.find(key);
      if (it == entry.end()) return fallback;
      if (it->is_string()) {
        const std::string v = it->get<std::string>();
        if (auto named = palette.find(v); named != palette.end()) return named->second;
        if (auto hex = parseHexColor(v)) return *hex;
      }
      log::warning(where + ": \"" + key + "\" is neither a palette name nor a #hex colour");
      ok = false;
      return fallback;
    };
    auto number = [&, &entry = entry](const char* key) {
      const auto it = entry.find(key);
      if (it == entry.end()) return 0.0f;
      if (it->is_number() && it->get<float>() >= 0.0f) return it->get<float>();
      log::warning(where + ": \"" + key + "\" must be a number of at least 0");
      ok = false;
      return 0.0f;
    };
    Style s;
    s.fill = colour("fill", glm::vec4(1.0f));
    s.shape.kind = render::UiShapeKind::RoundedBox;
    // An absent shape keeps the rounded box; one that is present but unknown, or no string, costs
    // the style its place.
    if (const auto it = entry.find("shape"); it != entry.end()) {
      bool known = false;
      for (const auto& [shapeName, kind] : kShapes)
        if (it->is_string() && it->get<std::string>() == shapeName) {
          s.shape.kind = kind;
          known = true;
        }
      if (!known) {
        log::warning(where + ": unknown shape (box, star or ribbon)");
        ok = false;
      }
    }
    s.shape.radius = number("radius");
    s.shape.border = number("border");
    s.shape.borderColor = colour("borderColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    s.shape.shadow = number("shadow");
    // Too large is capped, not refused: 1.5 becomes 1, while -0.5 fails in number() and drops the
    // style.
    s.shape.gradient = std::min(number("gradient"), 1.0f);
    if (!ok) {
      log::warning(where + " skipped");
      continue;
    }
    skin->styles_[name] = s;
  }
  return skin;
}

// The path is passed on as the source, so parse's warnings name the file.
std::shared_ptr<const Skin> Skin::load(const std::filesystem::path& file) {
  std::string problem;
  const auto text = io::readFile(file, kMaxSkinBytes, problem);
  if (!text) {
    log::warning("skin: " + file.string() + " " + problem +
                 "; styled images draw as plain colours");
    return nullptr;
  }
  return parse(*text, file.string());
}

// The result points into this skin's map, so it lasts only as long as the skin; null means no such
// style.
const Style* Skin::find(std::string_view name) const {
  const auto it = styles_.find(std::string(name));
  return it == styles_.end() ? nullptr : &it->second;
}

}  // namespace engine::ui
