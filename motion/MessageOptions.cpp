// Per-waypoint message records: their scene-file form and the argument each slot carries.
#include "motion/MessageOptions.h"

#include <array>
#include <string_view>

namespace {

using VT = MessageOptions::ValueType;
constexpr std::array<std::pair<std::string_view, VT>, 6> kTypeNames{{
    {"None", VT::None},
    {"Object", VT::Object},
    {"Text", VT::Text},
    {"Numeric", VT::Numeric},
    {"Vector2", VT::Vector2},
    {"Vector3", VT::Vector3},
}};

template <class T>
T at(const std::vector<T>& list, std::size_t i) {
  return i < list.size() ? list[i] : T{};
}

}  // namespace

void engine::Codec<MessageOptions::ValueType>::read(MessageOptions::ValueType& v, const Json& j,
                                                    FieldContext& ctx) {
  if (j.is_string())
    for (const auto& [name, value] : kTypeNames)
      if (j.get<std::string>() == name) {
        v = value;
        return;
      }
  ctx.error(
      "expected one of \"None\", \"Object\", \"Text\", \"Numeric\", \"Vector2\", "
      "\"Vector3\", got " +
      j.dump());
}

engine::Json engine::Codec<MessageOptions::ValueType>::write(MessageOptions::ValueType v) {
  for (const auto& [name, value] : kTypeNames)
    if (value == v) return std::string(name);
  return static_cast<int>(v);
}

void MessageOptions::describe(engine::StructBuilder<MessageOptions>& b) {
  b.field("message", &MessageOptions::message);
  b.field("type", &MessageOptions::type);
  b.field("obj", &MessageOptions::obj);
  b.field("text", &MessageOptions::text);
  b.field("num", &MessageOptions::num);
  b.field("vect2", &MessageOptions::vect2);
  b.field("vect3", &MessageOptions::vect3);
}

engine::Arg MessageOptions::argument(std::size_t i) const {
  switch (at(type, i)) {
    case VT::None:
      return {};
    case VT::Object:
      return i < obj.size() ? obj[i].get() : nullptr;
    case VT::Text:
      return at(text, i);
    case VT::Numeric:
      return at(num, i);
    case VT::Vector2:
      return at(vect2, i);
    case VT::Vector3:
      return at(vect3, i);
  }
  return {};
}
