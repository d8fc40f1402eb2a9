// Seven-segment digits built from box children of the number object, laid out in its x-y
// plane and centred on it.
#include "progression/DigitMesh.h"

#include <array>
#include <cstdint>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/view/MeshRenderer.h"

namespace {

// Segments a..g as bits 0..6, for the digits 0..9.
constexpr std::array<std::uint8_t, 10> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                    0x6D, 0x7D, 0x07, 0x7F, 0x6F};

struct Segment {
  float x, y;  // centre, in digit heights, from the digit's centre
  bool vertical;
};
// a top, b upper right, c lower right, d bottom, e lower left, f upper left, g middle.
constexpr std::array<Segment, 7> kPlaces = {{{0, 0.5f, false},
                                             {0.25f, 0.25f, true},
                                             {0.25f, -0.25f, true},
                                             {0, -0.5f, false},
                                             {-0.25f, -0.25f, true},
                                             {-0.25f, 0.25f, true},
                                             {0, 0, false}}};

}  // namespace

void DigitMesh::describe(engine::ClassBuilder& c) {
  c.field("text", &DigitMesh::text);
  c.field("height", &DigitMesh::height);
  c.field("depth", &DigitMesh::depth);
  c.field("color", &DigitMesh::color);
  c.field("spacing", &DigitMesh::spacing);
  c.field("plate", &DigitMesh::plate);
  c.method("setText", &DigitMesh::setText);
}

void DigitMesh::awake() {
  build();
}

void DigitMesh::setText(const std::string& value) {
  text = value;
  build();
}

void DigitMesh::build() {
  if (hasBuilt_ && built_ == text) return;
  for (std::size_t i = 0; i < object().childCount(); ++i) object().child(i)->destroy();
  built_ = text;
  hasBuilt_ = true;
  const float h = height;
  const float bar = 0.2f * h;
  const float advance = spacing * h;
  const float first = -0.5f * advance * static_cast<float>(text.size() - (text.empty() ? 0 : 1));
  if (plate.a > 0.0f && !text.empty()) {
    // Behind the digits along +z, which faces away from the viewer the number is turned to.
    engine::SceneObject* board = world().createObject("Plate", &object());
    board->transform().setLocalPosition({0.0f, 0.0f, 0.5f * depth + 0.06f * h});
    auto* r = board->addComponent<engine::MeshRenderer>();
    const float width =
        advance * static_cast<float>(text.size() - 1) + 0.5f * h + 2.0f * bar + 0.3f * h;
    r->mesh = engine::Json{{"box", engine::Json::array({width, 1.4f * h + bar, 0.1f * h})}};
    r->color = plate;
  }
  for (std::size_t d = 0; d < text.size(); ++d) {
    const char ch = text[d];
    if (ch < '0' || ch > '9') continue;
    const std::uint8_t lit = kSegments[static_cast<std::size_t>(ch - '0')];
    for (std::size_t s = 0; s < kPlaces.size(); ++s) {
      if (!(lit & (1u << s))) continue;
      const Segment& p = kPlaces[s];
      engine::SceneObject* seg = world().createObject("Seg", &object());
      seg->transform().setLocalPosition(
          {first + advance * static_cast<float>(d) + p.x * h, p.y * h, 0.0f});
      auto* r = seg->addComponent<engine::MeshRenderer>();
      const float len = 0.5f * h + bar;
      r->mesh = engine::Json{{"box", p.vertical ? engine::Json::array({bar, len, depth})
                                                : engine::Json::array({len * 0.9f, bar, depth})}};
      r->color = color;
    }
  }
}
