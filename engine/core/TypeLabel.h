// The words the class reference (`fletch classes`) uses for a field's type: what a scene file
// writes there. A codec may name its own type with a static label().
#pragma once

#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine::codec_detail {

// The C++ name of a type, readable (demangled).
std::string typeName(std::type_index type);
// The same without its namespaces, for types a codec does not name.
std::string shortTypeName(std::type_index type);
// "path to an Animator": where a component reference leads.
std::string pathTo(const std::string& className);

template <class T>
struct ListOf : std::false_type {};
template <class T, class A>
struct ListOf<std::vector<T, A>> : std::true_type {
  using item = T;
};

template <class T>
struct RefOf : std::false_type {};
template <class T>
struct RefOf<Ref<T>> : std::true_type {
  using target = T;
};

template <class T>
std::string typeLabel() {
  if constexpr (requires { Codec<T>::label(); }) {
    return Codec<T>::label();
  } else if constexpr (std::is_same_v<T, bool>) {
    return "bool";
  } else if constexpr (std::is_same_v<T, int>) {
    return "int";
  } else if constexpr (std::is_same_v<T, float>) {
    return "number";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "text";
  } else if constexpr (std::is_same_v<T, glm::vec2>) {
    return "[x, y]";
  } else if constexpr (std::is_same_v<T, glm::vec3>) {
    return "[x, y, z]";
  } else if constexpr (std::is_same_v<T, glm::vec4>) {
    return "colour";
  } else if constexpr (std::is_same_v<T, Json>) {
    return "json";
  } else if constexpr (std::is_same_v<T, Template>) {
    return "template name";
  } else if constexpr (std::is_enum_v<T>) {
    return "name (" + shortTypeName(typeid(T)) + ")";
  } else if constexpr (ListOf<T>::value) {
    return "list of " + typeLabel<typename ListOf<T>::item>();
  } else if constexpr (RefOf<T>::value) {
    using Target = typename RefOf<T>::target;
    if constexpr (std::is_same_v<Target, SceneObject>)
      return "object path";
    else
      return pathTo(classOf<Target>().name);
  } else if constexpr (DescribedStruct<T>) {
    std::string out = "{";
    for (const auto& f : Codec<T>::table().fields) out += (out.size() > 1 ? ", " : "") + f.name;
    return out + "}";
  } else {
    return shortTypeName(typeid(T));
  }
}

}  // namespace engine::codec_detail
