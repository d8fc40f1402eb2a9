// The one argument a method called by name may take.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <variant>

namespace engine {

class SceneObject;

using Arg =
    std::variant<std::monostate, float, int, std::string, SceneObject*, glm::vec2, glm::vec3>;

enum class ArgKind { None, Float, Int, String, Object, Vec2, Vec3 };

inline ArgKind kindOf(const Arg& a) {
  return static_cast<ArgKind>(a.index());
}

}  // namespace engine
