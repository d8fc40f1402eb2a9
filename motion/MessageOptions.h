// The messages a waypoint follower sends at one waypoint: parallel lists, one entry per slot,
// naming a method and the one argument it is given.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

struct MessageOptions {
  enum class ValueType : std::int32_t {
    None = 0,
    Object = 1,
    Text = 2,
    Numeric = 3,
    Vector2 = 4,
    Vector3 = 5
  };

  std::vector<std::string> message;  // "" marks an empty slot
  std::vector<ValueType> type;
  std::vector<engine::Ref<engine::SceneObject>> obj;
  std::vector<std::string> text;
  std::vector<float> num;
  std::vector<glm::vec2> vect2;
  std::vector<glm::vec3> vect3;

  std::size_t slotCount() const { return message.size(); }
  // The argument slot i carries by its type. Lists shorter than `message` read as defaults,
  // so a hand-written record with a missing entry still sends.
  engine::Arg argument(std::size_t i) const;

  static void describe(engine::StructBuilder<MessageOptions>& b);
};

constexpr auto enumNames(MessageOptions::ValueType) {
  using VT = MessageOptions::ValueType;
  return std::to_array<engine::EnumName<VT>>({
      {VT::None, "None"},
      {VT::Object, "Object"},
      {VT::Text, "Text"},
      {VT::Numeric, "Numeric"},
      {VT::Vector2, "Vector2"},
      {VT::Vector3, "Vector3"},
  });
}
