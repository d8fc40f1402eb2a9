// What an object looks like: a generated mesh, a flat colour and an optional texture. The game
// switches renderers on and off and changes their colour; the renderer only reads them.
#pragma once

#include <cstdint>
#include <glm/vec4.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/render/MeshLibrary.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  Json mesh;  // a mesh description, e.g. {"box": {"size": [1, 1, 1]}}
  glm::vec4 color{1, 1, 1, 1};
  std::string texture;  // a picture file under the content folder, or empty

  static void describe(ClassBuilder& c) {
    c.field("mesh", &MeshRenderer::mesh);
    c.field("color", &MeshRenderer::color);
    c.field("texture", &MeshRenderer::texture);
  }

 private:
  friend class FrameCollector;
  Json resolvedMesh_;  // the description meshId_ was made from
  render::MeshId meshId_ = render::MeshId::None;
  std::uint64_t viewPass_ = 0;  // the frame a UI viewport claimed it in; the level skips it then
};

// Scene-wide look: sky, light and the linear fog a level switches on and off.
class RenderSettings : public Component {
 public:
  bool fog = false;
  glm::vec4 fogColor{0.75f, 0.82f, 0.88f, 1};
  float fogStart = 40;
  float fogEnd = 160;
  glm::vec4 ambient{0.45f, 0.47f, 0.5f, 1};
  glm::vec4 lightColor{1, 0.97f, 0.9f, 1};
  glm::vec3 lightDirection{-0.4f, -1.0f, 0.5f};

  static void describe(ClassBuilder& c) {
    c.field("fog", &RenderSettings::fog);
    c.field("fogColor", &RenderSettings::fogColor);
    c.field("fogStart", &RenderSettings::fogStart);
    c.field("fogEnd", &RenderSettings::fogEnd);
    c.field("ambient", &RenderSettings::ambient);
    c.field("lightColor", &RenderSettings::lightColor);
    c.field("lightDirection", &RenderSettings::lightDirection);
  }
};

}  // namespace engine
