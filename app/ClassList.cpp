// The class reference, read from the class tables: a default comes from a fresh component.
#include "app/ClassList.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/GameHost.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace app {

namespace {

// What a method called by name takes, in the words the field types use.
std::string argWords(engine::ArgKind kind) {
  static constexpr std::array<const char*, 7> kWords{
      "", "number", "int", "text", "object path", "[x, y]", "[x, y, z]"};
  return kWords[static_cast<std::size_t>(kind)];
}

// JSON as a scene file would write it: numbers in their shortest float form (0.1, not the
// double nearest to the float 0.1).
std::string compact(const engine::Json& j) {
  if (j.is_number_float()) {
    // The fewest digits that read back as the same float (the browser build's standard
    // library has no floating-point to_chars).
    const float f = j.get<float>();
    std::array<char, 32> buf{};
    for (int digits = 1; digits <= 9; ++digits) {
      std::snprintf(buf.data(), buf.size(), "%.*g", digits, static_cast<double>(f));
      if (std::strtof(buf.data(), nullptr) == f) break;
    }
    return std::string(buf.data());
  }
  if (j.is_array()) {
    std::string out = "[";
    for (const engine::Json& item : j) out += (out.size() > 1 ? ", " : "") + compact(item);
    return out + "]";
  }
  if (j.is_object()) {
    std::string out = "{";
    for (const auto& [key, value] : j.items())
      out += (out.size() > 1 ? ", " : "") + engine::Json(key).dump() + ": " + compact(value);
    return out + "}";
  }
  return j.dump();
}

std::string shortened(std::string text) {
  constexpr std::size_t kMost = 60;
  return text.size() > kMost ? text.substr(0, kMost - 3) + "..." : text;
}

std::string padded(const std::string& s, std::size_t width) {
  return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
}

void describeClass(const engine::ClassInfo& info, std::string& out) {
  out += info.name + "\n";
  const engine::ComponentPtr fresh = info.create ? info.create() : nullptr;
  struct Row {
    std::string name, type, value;
  };
  std::vector<Row> rows;
  std::size_t nameWidth = 0, typeWidth = 0;
  for (const engine::FieldInfo& f : info.fields) {
    Row r{f.name, f.type ? f.type() : "?", fresh ? shortened(compact(f.write(*fresh))) : ""};
    nameWidth = std::max(nameWidth, r.name.size());
    typeWidth = std::max(typeWidth, r.type.size());
    rows.push_back(std::move(r));
  }
  for (const Row& r : rows)
    out += "  field  " + padded(r.name, nameWidth) + "  " + padded(r.type, typeWidth) + "  " +
           r.value + "\n";
  for (const engine::MethodInfo& m : info.methods)
    out += "  method " + m.name + "(" + argWords(m.kind) + ")\n";
}

}  // namespace

std::string classReference() {
  registerAllClasses();
  const engine::ClassRegistry& registry = engine::ClassRegistry::instance();
  std::string out;
  for (const std::string& name : registry.names()) {
    if (!out.empty()) out += "\n";
    describeClass(*registry.find(name), out);
  }
  return out;
}

int runClasses() {
  std::fputs(classReference().c_str(), stdout);
  return 0;
}

}  // namespace app
