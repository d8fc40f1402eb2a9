// Per-waypoint message records: their scene-file form and the argument each slot carries.
#include "motion/MessageOptions.h"

#include <string_view>

namespace {

using VT = MessageOptions::ValueType;

// Copies element i, or gives a value-initialised T past the end: 0 for a float, an empty string,
// None for a ValueType.
template <class T>
T at(const std::vector<T>& list, std::size_t i) {
  return i < list.size() ? list[i] : T{};
}

}  // namespace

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
      // Bypasses at() to pass the plain pointer, null when the list is too short.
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
  // Reached only when type holds a number outside the enumerators, since each case above returns.
  return {};
}
