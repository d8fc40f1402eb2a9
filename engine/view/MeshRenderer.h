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

// A mesh description that is stamped anew whenever it is set: the frame looks a renderer's
// mesh up once per new description instead of comparing descriptions every frame. It can only
// be replaced, never edited in place, so its stamp always says which description it holds.
class MeshSpec {
 public:
  MeshSpec() = default;
  MeshSpec(Json json) : json_(std::move(json)), stamp_(nextStamp()) {}  // NOLINT: as a Json
  MeshSpec& operator=(Json json) {
    json_ = std::move(json);
    stamp_ = nextStamp();
    return *this;
  }
  const Json& json() const { return json_; }
  operator const Json&() const { return json_; }  // NOLINT: read wherever a Json is
  bool is_null() const { return json_.is_null(); }
  // The same for the same description, set once; 0 for the empty one a renderer starts with.
  std::uint64_t stamp() const { return stamp_; }
  friend bool operator==(const MeshSpec& a, const Json& b) { return a.json_ == b; }

 private:
  static std::uint64_t nextStamp();
  Json json_;
  std::uint64_t stamp_ = 0;
};

template <>
struct Codec<MeshSpec> {
  static void read(MeshSpec& v, const Json& j, FieldContext&) { v = j; }
  static Json write(const MeshSpec& v) { return v.json(); }
  static std::string label() { return "json"; }
};

class MeshRenderer : public Component {
 public:
  MeshSpec mesh;  // a mesh description, e.g. {"box": {"size": [1, 1, 1]}}
  glm::vec4 color{1, 1, 1, 1};
  std::string texture;  // a picture file under the content folder, or empty

  static void describe(ClassBuilder& c) {
    c.field("mesh", &MeshRenderer::mesh);
    c.field("color", &MeshRenderer::color);
    c.field("texture", &MeshRenderer::texture);
  }

 private:
  friend class FrameCollector;
  std::uint64_t resolvedMesh_ = 0;  // the stamp of the description meshId_ was made from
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
