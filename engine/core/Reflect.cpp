// Class tables, argument conversion and the codecs of the basic field types.
#include "engine/core/Reflect.h"

#include <cxxabi.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "engine/core/SceneObject.h"

namespace engine {

// Connects JSON and by-name calls to C++ members. The registry hands out class tables, whose
// entries reach the codecs here for fields and convertArg() for method arguments. A codec reader
// that meets bad input reports it through the context and leaves the field as it was, so a default
// survives a faulty scene value. The context also keeps the nested names that are joined into a
// path for messages.
std::string FieldContext::fieldPath() const {
  std::string out;
  for (const auto& p : path_) {
    // An index joins without a dot: "Targets", "[2]", "Count" gives Targets[2].Count.
    if (!out.empty() && p.front() != '[') out += '.';
    out += p;
  }
  return out;
}

// The pointer leads into the vector itself, so it holds only until another field is added.
const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* ClassInfo::method(std::string_view n) const {
  for (const auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

ClassBuilder& ClassBuilder::add(std::string name, ArgKind kind,
                                std::function<void(Component&, const Arg&)> fn) {
  // A derived class may list a method again to replace its base's entry.
  auto it = std::find_if(info_.methods.begin(), info_.methods.end(),
                         [&](const MethodInfo& m) { return m.name == name; });
  // Replacing in place keeps one entry per name; method() returns the first match, so an appended
  // override would never be found.
  if (it != info_.methods.end())
    *it = MethodInfo{std::move(name), kind, std::move(fn)};
  else
    info_.methods.push_back(MethodInfo{std::move(name), kind, std::move(fn)});
  return *this;
}

bool convertArg(const Arg& in, ArgKind want, Arg& out) {
  const ArgKind have = kindOf(in);
  // A method that takes nothing accepts whatever it is given, and the argument is dropped.
  if (want == ArgKind::None) {
    out = std::monostate{};
    return true;
  }
  if (have == want) {
    out = in;
    return true;
  }
  if (want == ArgKind::Float && have == ArgKind::Int) {
    out = static_cast<float>(std::get<int>(in));
    return true;
  }
  if (want == ArgKind::Int && have == ArgKind::Float) {
    // Rounds to nearest with halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    out = static_cast<int>(std::lround(std::get<float>(in)));
    return true;
  }
  if (want == ArgKind::Vec3 && have == ArgKind::Vec2) {
    out = glm::vec3(std::get<glm::vec2>(in), 0.0f);
    return true;
  }
  if (want == ArgKind::Vec2 && have == ArgKind::Vec3) {
    // Drops z, while the opposite conversion above fills it with 0.
    out = glm::vec2(std::get<glm::vec3>(in));
    return true;
  }
  return false;
}

ClassRegistry& ClassRegistry::instance() {
  // Built on the first call, so classes can register without depending on the initialisation order
  // of globals.
  static ClassRegistry registry;
  return registry;
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second.get();
}

const ClassInfo* ClassRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

namespace codec_detail {

std::string typeName(std::type_index type) {
  int status = 0;
  // The demangled text is allocated with malloc, hence std::free as the deleter. If demangling
  // fails, the raw type name is returned.
  std::unique_ptr<char, void (*)(void*)> plain(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(type.name());
}

std::string pathTo(const std::string& className) {
  const bool vowel =
      !className.empty() && std::string_view("AEIOU").find(className[0]) != std::string_view::npos;
  return std::string(vowel ? "path to an " : "path to a ") + className;
}

std::string shortTypeName(std::type_index type) {
  std::string name = typeName(type);
  // Keep the last name of each qualified part: engine::ui::CallArg reads as CallArg.
  std::string out;
  std::size_t start = 0;
  // Runs one step past the end so that the last part is flushed too. For
  // std::vector<engine::ui::CallArg>, the parts std::vector and engine::ui::CallArg shrink to
  // vector and CallArg, and the brackets between them are copied as they are.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() &&
        (std::isalnum(static_cast<unsigned char>(name[i])) || name[i] == '_' || name[i] == ':'))
      continue;
    const std::string part = name.substr(start, i - start);
    const auto colon = part.rfind("::");
    out += colon == std::string::npos ? part : part.substr(colon + 2);
    if (i < name.size()) out += name[i];
    start = i + 1;
  }
  return out;
}

}  // namespace codec_detail

// Null means that both the name and the type are free. The same pair again gives the existing
// table; a clash on either side throws before add() has changed either map.
const ClassInfo* ClassRegistry::already(const std::string& name, std::type_index type) const {
  const ClassInfo* byName = find(name);
  const ClassInfo* byType = find(type);
  if (byName && byName == byType) return byName;
  if (byName)
    throw std::logic_error("class name \"" + name + "\" is taken by " +
                           codec_detail::typeName(byName->type) + ", so " +
                           codec_detail::typeName(type) + " cannot have it");
  if (byType)
    throw std::logic_error(codec_detail::typeName(type) + " is registered as \"" + byType->name +
                           "\", so it cannot also be \"" + name + "\"");
  return nullptr;
}

std::vector<std::string> ClassRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [n, _] : byName_) out.push_back(n);
  // The map has no fixed order, so sorting keeps the list the same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

namespace codec_detail {

const char* jsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    default:
      return "something else";
  }
}

std::string pathOf(const SceneObject* object) {
  return object ? object->path() : std::string();
}

std::optional<int> intIn(const Json& j) {
  // Must come before the signed branch: is_number_integer() is also true for unsigned values, and
  // reading a huge one as int64 could wrap it into the int range.
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(u);
  }
  if (!j.is_number_integer()) return std::nullopt;
  const auto wide = j.get<std::int64_t>();
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(wide);
}

std::optional<float> floatIn(const Json& j) {
  if (!j.is_number()) return std::nullopt;
  const double d = j.get<double>();
  // Checked while still a double, because narrowing a value beyond float's range is undefined.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(d);
}

std::string quoted(const Json& j) {
  std::string s = j.dump();
  // Texts of up to 40 characters stay whole; longer ones become 37 plus three dots, again 40.
  return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

std::string expectedOneOf(const std::vector<std::string_view>& names, const Json& got) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += "\"" + std::string(names[i]) + "\"";
  }
  return "expected " + list + ", got " + quoted(got);
}

}  // namespace codec_detail

using codec_detail::jsonTypeName;
using codec_detail::quoted;

void Codec<bool>::read(bool& v, const Json& j, FieldContext& ctx) {
  if (j.is_boolean())
    v = j.get<bool>();
  else
    ctx.error(std::string("expected true or false, got ") + jsonTypeName(j) + " " + quoted(j));
}

void Codec<int>::read(int& v, const Json& j, FieldContext& ctx) {
  // Tells a wrong type from a value that is too big, so each gets its own message. A number
  // written as 3.0 is a float in JSON and is refused here.
  if (j.is_number_integer()) {
    if (auto n = codec_detail::intIn(j))
      v = *n;
    else
      ctx.error("integer " + quoted(j) + " is out of range");
  } else {
    ctx.error(std::string("expected an integer, got ") + jsonTypeName(j) + " " + quoted(j));
  }
}

void Codec<float>::read(float& v, const Json& j, FieldContext& ctx) {
  if (auto f = codec_detail::floatIn(j))
    v = *f;
  else if (j.is_number())
    ctx.error("number " + quoted(j) + " is out of range");
  else
    ctx.error(std::string("expected a number, got ") + jsonTypeName(j) + " " + quoted(j));
}

void Codec<std::string>::read(std::string& v, const Json& j, FieldContext& ctx) {
  if (j.is_string())
    v = j.get<std::string>();
  else
    ctx.error(std::string("expected a text, got ") + jsonTypeName(j) + " " + quoted(j));
}

namespace {
// On failure `out` may already hold the first few numbers. Callers therefore read into a local
// array and copy it to the field only when this returns true.
template <int N>
bool readNumbers(float* out, const Json& j, FieldContext& ctx) {
  if (!j.is_array() || j.size() != N) {
    ctx.error("expected a list of " + std::to_string(N) + " numbers, got " + jsonTypeName(j) + " " +
              quoted(j));
    return false;
  }
  for (int i = 0; i < N; ++i) {
    const auto f = codec_detail::floatIn(j[i]);
    if (!f) {
      ctx.error("expected a list of " + std::to_string(N) + " numbers, got " + quoted(j));
      return false;
    }
    out[i] = *f;
  }
  return true;
}
}  // namespace

void Codec<glm::vec2>::read(glm::vec2& v, const Json& j, FieldContext& ctx) {
  float f[2];
  if (readNumbers<2>(f, j, ctx)) v = {f[0], f[1]};
}

void Codec<glm::vec3>::read(glm::vec3& v, const Json& j, FieldContext& ctx) {
  float f[3];
  if (readNumbers<3>(f, j, ctx)) v = {f[0], f[1], f[2]};
}

void Codec<glm::vec4>::read(glm::vec4& v, const Json& j, FieldContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    const bool okLength = s.size() == 7 || s.size() == 9;
    // The length test comes first, so s[0] is not read from an empty text.
    const bool okDigits =
        okLength && s[0] == '#' &&
        std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(c); });
    if (!okDigits) {
      ctx.error("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + quoted(j));
      return;
    }
    // Pair i starts at 1 + 2 * i, just past the '#'. For "#ff8000" the pairs ff, 80 and 00 give
    // 1.0, about 0.502 and 0.0, and with only seven characters alpha is 1.
    auto byte = [&](int i) { return std::stoi(s.substr(1 + 2 * i, 2), nullptr, 16) / 255.0f; };
    v = {byte(0), byte(1), byte(2), s.size() == 9 ? byte(3) : 1.0f};
    return;
  }
  // Three numbers mean an opaque colour. Anything else that is not a text goes on to the
  // four-number reader, whose message then asks for four.
  if (j.is_array() && j.size() == 3) {
    float f[3];
    if (readNumbers<3>(f, j, ctx)) v = {f[0], f[1], f[2], 1.0f};
    return;
  }
  float f[4];
  if (readNumbers<4>(f, j, ctx)) v = {f[0], f[1], f[2], f[3]};
}

void Codec<Template>::read(Template& v, const Json& j, FieldContext& ctx) {
  if (j.is_null()) {
    v = {};
    return;
  }
  // The empty test guards the [0] after it.
  if (!j.is_string() || j.get<std::string>().empty() || j.get<std::string>()[0] != '@') {
    ctx.error("expected a template name \"@Name\", got " + quoted(j));
    return;
  }
  // The name is looked up without its '@'. An empty optional means that the name is unknown, which
  // differs from the empty Template that null gives.
  auto p = ctx.resolveTemplate(j.get<std::string>().substr(1));
  if (!p)
    ctx.error("no template named " + quoted(j));
  else
    v = *p;
}

Json Codec<Template>::write(const Template& v) {
  // The '@' goes back on and an empty template becomes null, matching the forms read() takes.
  return v.source ? Json("@" + v.source->name()) : Json(nullptr);
}

void Codec<Ref<SceneObject>>::read(Ref<SceneObject>& v, const Json& j, FieldContext& ctx) {
  if (j.is_null()) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) {
    ctx.error(std::string("expected a path, got ") + jsonTypeName(j) + " " + quoted(j));
    return;
  }
  // Resolved at once rather than on first use, so the target must already be reachable when this
  // field is read.
  SceneObject* o = ctx.resolveObject(j.get<std::string>());
  if (!o)
    ctx.error("no object at path " + quoted(j));
  else
    v = o;
}

Json Codec<Ref<SceneObject>>::write(const Ref<SceneObject>& v) {
  // A Ref tests false once its target is destroyed, so a dead reference is written as null and
  // path() is not called on it.
  return v ? Json(v->path()) : Json(nullptr);
}

}  // namespace engine
