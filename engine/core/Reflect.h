// One table per component class: its fields (read from scene files, read back by tests) and
// the methods that delayed calls, tweens, buttons and messages may call by name.
//
// Contents, in order:
//   Template, TemplateSource  a copyable object description that a field names as "@Name"
//   FieldContext              what a field reader may ask of the loader, and where errors go
//   Codec<T>                  reads and writes one field type; declared here, kinds below
//   FieldInfo, MethodInfo, ClassInfo, ClassBuilder   a class's table and how describe() fills it
//   ClassRegistry, classOf<T>()                      every class by name and by type
//   Codecs of the basic types: bool, int, float, text, vec2, vec3, colours (vec4), raw JSON,
//     templates, object references, component references, lists
//   Enum fields: EnumName, enumNames(E), enumName(v)  one table row per value
//   Plain structs: StructBuilder, DescribedStruct     fields of a struct inside a component
#pragma once

#include <array>
#include <concepts>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/ComponentPool.h"
#include "engine/core/Handle.h"

namespace engine {

using Json = nlohmann::json;

class Component;
class SceneObject;
class World;

// Something that can build a copy of a stored object description (a template of a scene file).
class TemplateSource {
 public:
  virtual ~TemplateSource() = default;
  // A detached copy with its fields set; the world attaches and activates it.
  virtual std::unique_ptr<SceneObject> build(World& world) const = 0;
  virtual std::string name() const = 0;
};

// A template to copy, as a field holds it: empty when the field names none.
struct Template {
  std::shared_ptr<const TemplateSource> source;
  explicit operator bool() const { return source != nullptr; }
};

// What a field reader may ask of the loader: references, templates, and a place for errors.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Resolves "/Abs/Path", "rel/path", "../up" from the object holding the field.
  virtual SceneObject* resolveObject(std::string_view path) = 0;
  virtual std::optional<Template> resolveTemplate(std::string_view name) = 0;
  // Reports a problem with the field being read; the loader adds file, object and field.
  virtual void error(const std::string& message) = 0;
  // Nested field names for messages ("Targets.ArrowCount").
  void push(std::string name) { path_.push_back(std::move(name)); }
  void pop() { path_.pop_back(); }
  std::string fieldPath() const;

 private:
  std::vector<std::string> path_;
};

// Reads and writes one C++ type from/to JSON. Modules specialise it for their own types.
template <class T, class Enable = void>
struct Codec;

namespace codec_detail {
// What a scene file writes for a field of type T, in words (TypeLabel.h).
template <class T>
std::string typeLabel();
}  // namespace codec_detail

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const Json&, FieldContext&)> read;
  std::function<Json(const Component&)> write;
  std::string (*type)() = nullptr;
};

struct MethodInfo {
  std::string name;
  ArgKind kind = ArgKind::None;
  std::function<void(Component&, const Arg&)> call;
};

struct ClassInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<ComponentPtr()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  // Whether the class has every-frame (update) and late (lateUpdate) hooks of its own: the world
  // walks only such components each frame, so scenery and colliders cost nothing there.
  bool everyFrame = true;
  bool lateFrame = true;

  const FieldInfo* field(std::string_view fieldName) const;
  const MethodInfo* method(std::string_view methodName) const;
};

// Converts an argument to what a method takes; false when it cannot be converted.
bool convertArg(const Arg& in, ArgKind want, Arg& out);

class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  template <class C, class M>
  ClassBuilder& field(std::string name, M C::*member) {
    info_.fields.push_back(FieldInfo{
        name,
        [member, name](Component& c, const Json& j, FieldContext& ctx) {
          Codec<M>::read(static_cast<C&>(c).*member, j, ctx);
        },
        [member](const Component& c) { return Codec<M>::write(static_cast<const C&>(c).*member); },
        &codec_detail::typeLabel<M>});
    return *this;
  }

  template <class C>
  ClassBuilder& method(std::string name, void (C::*fn)()) {
    return add(std::move(name), ArgKind::None,
               [fn](Component& c, const Arg&) { (static_cast<C&>(c).*fn)(); });
  }
  template <class C>
  ClassBuilder& method(std::string name, void (C::*fn)(float)) {
    return add(std::move(name), ArgKind::Float,
               [fn](Component& c, const Arg& a) { (static_cast<C&>(c).*fn)(std::get<float>(a)); });
  }
  template <class C>
  ClassBuilder& method(std::string name, void (C::*fn)(int)) {
    return add(std::move(name), ArgKind::Int,
               [fn](Component& c, const Arg& a) { (static_cast<C&>(c).*fn)(std::get<int>(a)); });
  }
  template <class C>
  ClassBuilder& method(std::string name, void (C::*fn)(std::string)) {
    return add(std::move(name), ArgKind::String, [fn](Component& c, const Arg& a) {
      (static_cast<C&>(c).*fn)(std::get<std::string>(a));
    });
  }
  template <class C>
  ClassBuilder& method(std::string name, void (C::*fn)(const std::string&)) {
    return add(std::move(name), ArgKind::String, [fn](Component& c, const Arg& a) {
      (static_cast<C&>(c).*fn)(std::get<std::string>(a));
    });
  }
  template <class C>
  ClassBuilder& method(std::string name, void (C::*fn)(SceneObject*)) {
    return add(std::move(name), ArgKind::Object, [fn](Component& c, const Arg& a) {
      (static_cast<C&>(c).*fn)(std::get<SceneObject*>(a));
    });
  }
  template <class C>
  ClassBuilder& method(std::string name, void (C::*fn)(glm::vec2)) {
    return add(std::move(name), ArgKind::Vec2, [fn](Component& c, const Arg& a) {
      (static_cast<C&>(c).*fn)(std::get<glm::vec2>(a));
    });
  }
  template <class C>
  ClassBuilder& method(std::string name, void (C::*fn)(glm::vec3)) {
    return add(std::move(name), ArgKind::Vec3, [fn](Component& c, const Arg& a) {
      (static_cast<C&>(c).*fn)(std::get<glm::vec3>(a));
    });
  }

 private:
  ClassBuilder& add(std::string name, ArgKind kind, std::function<void(Component&, const Arg&)> fn);
  ClassInfo& info_;
};

// Tells at compile time whether a class (or a base between it and Component) overrides the
// frame hooks. A friend of Component, so the base's own protected hook can be named through T:
// naming it works and gives a Component member only when nobody overrode it; an override that
// is out of reach (protected in T) cannot be named at all, and counts as one.
struct FrameHooks {
  template <class T>
  static constexpr bool update() {
    if constexpr (requires { &T::update; })
      return !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    else
      return true;
  }
  template <class T>
  static constexpr bool lateUpdate() {
    if constexpr (requires { &T::lateUpdate; })
      return !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
    else
      return true;
  }
  template <class T>
  static void fill(ClassInfo& info) {
    info.everyFrame = update<T>();
    info.lateFrame = lateUpdate<T>();
  }
};

template <class T>
concept Described = requires(ClassBuilder& b) {
  T::describe(b);
};

// Every component class known by name, for scene files and validation.
class ClassRegistry {
 public:
  static ClassRegistry& instance();

  // Registering a type again under its own name returns the table it already has (live
  // components point at it); a name or a type already taken by another throws, naming both.
  template <class T>
  const ClassInfo& add(std::string name);
  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index type) const;
  std::vector<std::string> names() const;

 private:
  const ClassInfo* already(const std::string& name, std::type_index type) const;

  std::unordered_map<std::string, std::unique_ptr<ClassInfo>> byName_;
  std::unordered_map<std::type_index, ClassInfo*> byType_;
};

// The table of a class, built once from its describe() (and its bases', which it calls).
template <class T>
const ClassInfo& classOf() {
  if (const ClassInfo* known = ClassRegistry::instance().find(typeid(T))) return *known;
  static ClassInfo anonymous = [] {
    ClassInfo info;
    info.type = typeid(T);
    info.name = "(unregistered)";
    FrameHooks::fill<T>(info);
    if constexpr (Described<T>) {
      ClassBuilder b(info);
      T::describe(b);
    }
    return info;
  }();
  return anonymous;
}

template <class T>
const ClassInfo& ClassRegistry::add(std::string name) {
  if (const ClassInfo* known = already(name, typeid(T))) return *known;
  auto info = std::make_unique<ClassInfo>();
  info->name = name;
  info->type = typeid(T);
  info->create = []() -> ComponentPtr { return makeComponent<T>(); };
  FrameHooks::fill<T>(*info);
  if constexpr (Described<T>) {
    ClassBuilder b(*info);
    T::describe(b);
  }
  ClassInfo* raw = info.get();
  byType_[info->type] = raw;
  byName_[name] = std::move(info);
  return *raw;
}

// ---- Codecs for the basic types ----

namespace codec_detail {
const char* jsonTypeName(const Json& j);
// The integer j holds when it fits an int: 2^64 - 1 is out of range, never read as -1.
std::optional<int> intIn(const Json& j);
// The number j holds when it fits a float: 1e300 is out of range, never read as infinity.
std::optional<float> floatIn(const Json& j);
}  // namespace codec_detail

template <>
struct Codec<bool> {
  static void read(bool& v, const Json& j, FieldContext& ctx);
  static Json write(bool v) { return v; }
};
template <>
struct Codec<int> {
  static void read(int& v, const Json& j, FieldContext& ctx);
  static Json write(int v) { return v; }
};
template <>
struct Codec<float> {
  static void read(float& v, const Json& j, FieldContext& ctx);
  static Json write(float v) { return v; }
};
template <>
struct Codec<std::string> {
  static void read(std::string& v, const Json& j, FieldContext& ctx);
  static Json write(const std::string& v) { return v; }
};
template <>
struct Codec<glm::vec2> {
  static void read(glm::vec2& v, const Json& j, FieldContext& ctx);
  static Json write(const glm::vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct Codec<glm::vec3> {
  static void read(glm::vec3& v, const Json& j, FieldContext& ctx);
  static Json write(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
// Colours: [r,g,b], [r,g,b,a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct Codec<glm::vec4> {
  static void read(glm::vec4& v, const Json& j, FieldContext& ctx);
  static Json write(const glm::vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Raw JSON, for fields another module interprets (a mesh description).
template <>
struct Codec<Json> {
  static void read(Json& v, const Json& j, FieldContext&) { v = j; }
  static Json write(const Json& v) { return v; }
};
template <>
struct Codec<Template> {
  static void read(Template& v, const Json& j, FieldContext& ctx);
  static Json write(const Template& v);
};
template <>
struct Codec<Ref<SceneObject>> {
  static void read(Ref<SceneObject>& v, const Json& j, FieldContext& ctx);
  static Json write(const Ref<SceneObject>& v);
};

namespace codec_detail {
std::string pathOf(const SceneObject* object);
}  // namespace codec_detail

// A reference to a component: the path of its object; the first component of the type there.
template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static void read(Ref<T>& v, const Json& j, FieldContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    if (!j.is_string()) {
      ctx.error(std::string("expected a path, got ") + codec_detail::jsonTypeName(j));
      return;
    }
    SceneObject* obj = ctx.resolveObject(j.get<std::string>());
    if (!obj) {
      ctx.error("no object at path \"" + j.get<std::string>() + "\"");
      return;
    }
    T* found = findIn(*obj);
    if (!found) {
      ctx.error("object \"" + j.get<std::string>() + "\" has no " + classOf<T>().name);
      return;
    }
    v = found;
  }
  static Json write(const Ref<T>& v);
  static T* findIn(SceneObject& obj);
};

template <class T>
struct Codec<std::vector<T>> {
  static void read(std::vector<T>& v, const Json& j, FieldContext& ctx) {
    if (!j.is_array()) {
      ctx.error(std::string("expected a list, got ") + codec_detail::jsonTypeName(j));
      return;
    }
    v.clear();
    v.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      ctx.push("[" + std::to_string(i) + "]");
      Codec<T>::read(v[i], j[i], ctx);
      ctx.pop();
    }
  }
  static Json write(const std::vector<T>& v) {
    Json out = Json::array();
    for (const T& item : v) out.push_back(Codec<T>::write(item));
    return out;
  }
};

// Enum fields: one table of names per enum, one row per value as scene files spell it. An enum
// is a field type once a function `enumNames(E)` beside it (found by argument-dependent lookup)
// gives that table:
//   constexpr auto enumNames(ColliderShape) {
//     using S = ColliderShape;
//     return std::to_array<EnumName<S>>({{S::Box, "box"}, {S::Sphere, "sphere"}});
//   }
template <class E>
struct EnumName {
  E value;
  std::string_view name;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { enumNames(e).begin()->name } -> std::convertible_to<std::string_view>;
};

// The scene-file name of a value; empty for a value its table lacks.
template <NamedEnum E>
constexpr std::string_view enumName(E v) {
  for (const auto& row : enumNames(v))
    if (row.value == v) return row.name;
  return {};
}

namespace codec_detail {
// A bad enum value's message names every allowed one: expected "a", "b" or "c", got "d".
std::string expectedOneOf(const std::vector<std::string_view>& names, const Json& got);
}  // namespace codec_detail

template <NamedEnum E>
struct Codec<E> {
  static void read(E& v, const Json& j, FieldContext& ctx) {
    const auto table = enumNames(E{});
    if (j.is_string()) {
      for (const auto& row : table)
        if (row.name == j.get_ref<const std::string&>()) {
          v = row.value;
          return;
        }
    }
    std::vector<std::string_view> names;
    for (const auto& row : table) names.push_back(row.name);
    ctx.error(codec_detail::expectedOneOf(names, j));
  }
  // A value outside the table (only a cast makes one) is written as its number.
  static Json write(E v) {
    const std::string_view name = enumName(v);
    if (!name.empty()) return std::string(name);
    return static_cast<long long>(v);
  }
};

// Plain structs inside components (a level's objective): fields listed by a static describe().
template <class S>
class StructBuilder {
 public:
  template <class M>
  StructBuilder& field(std::string name, M S::*member) {
    fields.push_back(
        {name,
         [member](S& s, const Json& j, FieldContext& ctx) { Codec<M>::read(s.*member, j, ctx); },
         [member](const S& s) { return Codec<M>::write(s.*member); }});
    return *this;
  }
  struct Entry {
    std::string name;
    std::function<void(S&, const Json&, FieldContext&)> read;
    std::function<Json(const S&)> write;
  };
  std::vector<Entry> fields;
};

template <class S>
concept DescribedStruct = !std::is_base_of_v<Component, S> && requires(StructBuilder<S> & b) {
  S::describe(b);
};

template <DescribedStruct S>
struct Codec<S> {
  static const StructBuilder<S>& table() {
    static StructBuilder<S> b = [] {
      StructBuilder<S> t;
      S::describe(t);
      return t;
    }();
    return b;
  }
  static void read(S& s, const Json& j, FieldContext& ctx) {
    if (!j.is_object()) {
      ctx.error(std::string("expected an object, got ") + codec_detail::jsonTypeName(j));
      return;
    }
    for (const auto& [key, value] : j.items()) {
      auto it = std::find_if(table().fields.begin(), table().fields.end(),
                             [&key = key](const auto& f) { return f.name == key; });
      ctx.push(key);
      if (it == table().fields.end())
        ctx.error("unknown field");
      else
        it->read(s, value, ctx);
      ctx.pop();
    }
  }
  static Json write(const S& s) {
    Json out = Json::object();
    for (const auto& f : table().fields) out[f.name] = f.write(s);
    return out;
  }
};

}  // namespace engine

#include "engine/core/TypeLabel.h"
