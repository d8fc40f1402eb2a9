// Parameters of the generated primitive meshes (box, sphere, cylinder, cone, plane, torus, lathe)
// as scene files write them; MeshGeometry.h builds their triangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

namespace engine::render {

enum class MeshShape : std::uint8_t { Box, Sphere, Cylinder, Cone, Plane, Torus, Lathe };

std::string_view shapeName(MeshShape shape);

// Every shape is centred on its local origin, except the lathe, whose profile heights are used
// as given (a pot drawn from y=0 stands on its object's position). The plane lies in x/z facing
// +y; the cylinder, cone, lathe and torus have y as their axis.
struct MeshDesc {
  MeshShape shape = MeshShape::Box;
  glm::vec3 size{1.0f};            // box: full extents; plane: x and z extents (y unused)
  float radius = 0.5f;             // sphere, cylinder, cone base; torus: centre line of the tube
  float height = 1.0f;             // cylinder, cone
  float tube = 0.15f;              // torus: radius of the tube
  int segments = 16;               // divisions around the y axis
  int rings = 8;                   // sphere: bands from pole to pole
  int sides = 8;                   // torus: divisions around the tube
  std::vector<glm::vec2> profile;  // lathe: (radius, height) points, bottom to top
  bool faceted = false;            // one normal per triangle: the hard-edged low-poly look

  static MeshDesc box(glm::vec3 size);
  static MeshDesc sphere(float radius, int segments = 16);
  static MeshDesc cylinder(float radius, float height, int segments = 16);
  static MeshDesc cone(float radius, float height, int segments = 16);
  static MeshDesc plane(glm::vec2 size);
  static MeshDesc torus(float radius, float tube, int segments = 24, int sides = 8);
  static MeshDesc lathe(std::vector<glm::vec2> profile, int segments = 16);

  // Accepted forms: "sphere"; {"shape": "sphere", "radius": 0.3}; the shape's name holding its
  // values, {"sphere": {"radius": 0.3, "segments": 12}}; and the short form where the name holds
  // the main value: {"sphere": 0.3, "segments": 12}, {"box": [1, 2, 3]},
  // {"lathe": [[0, 0], [0.4, 0.5], [0.2, 1]]}. Unknown keys and out-of-range values are errors.
  static std::optional<MeshDesc> fromJson(const nlohmann::json& json, std::string* error);

  bool operator==(const MeshDesc&) const = default;
};

struct MeshDescHash {
  std::size_t operator()(const MeshDesc& desc) const;
};

// Limits that keep a typo in a scene file from asking for a million-triangle pot.
inline constexpr int kMinSegments = 3;
inline constexpr int kMaxSegments = 256;
inline constexpr int kMaxProfilePoints = 256;
inline constexpr float kMaxExtent = 10000.0f;

}  // namespace engine::render
