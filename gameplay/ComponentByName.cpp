// Field access through the class tables: the same path scene files take.
#include "gameplay/ComponentByName.h"

#include <string>

#include "engine/log/Log.h"

namespace byname {

namespace {

// Collects a refusal instead of failing a load: there is no file here, only the message.
class DirectContext : public engine::FieldContext {
 public:
  engine::SceneObject* resolveObject(std::string_view) override { return nullptr; }
  std::optional<engine::Template> resolveTemplate(std::string_view) override {
    return std::nullopt;
  }
  void error(const std::string& message) override { problem = message; }
  std::string problem;
};

}  // namespace

engine::Component* find(engine::SceneObject& object, std::string_view className) {
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    engine::Component* c = object.component(i);
    if (c && c->classInfo().name == className) return c;
  }
  return nullptr;
}

std::optional<int> getInt(const engine::Component& c, std::string_view field) {
  const engine::FieldInfo* f = c.classInfo().field(field);
  if (!f) return std::nullopt;
  const engine::Json v = f->write(c);
  if (!v.is_number_integer()) return std::nullopt;
  return v.get<int>();
}

bool set(engine::Component& c, std::string_view field, const engine::Json& value) {
  const engine::FieldInfo* f = c.classInfo().field(field);
  if (!f) {
    engine::log::warning(c.classInfo().name + " has no field \"" + std::string(field) + "\"");
    return false;
  }
  DirectContext ctx;
  f->read(c, value, ctx);
  if (!ctx.problem.empty()) {
    engine::log::warning(c.classInfo().name + "." + std::string(field) + ": " + ctx.problem);
    return false;
  }
  return true;
}

}  // namespace byname
