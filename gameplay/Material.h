// A look that can be put on a renderer: a flat colour and an optional picture (the archer's
// outfit per character).
#pragma once

#include <glm/vec4.hpp>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/view/MeshRenderer.h"

struct Material {
  glm::vec4 color{1.0f};
  std::string texture;

  void applyTo(engine::MeshRenderer& r) const {
    r.color = color;
    r.texture = texture;
  }

  static void describe(engine::StructBuilder<Material>& b) {
    b.field("color", &Material::color);
    b.field("texture", &Material::texture);
  }
};
