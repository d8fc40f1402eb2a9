// Sets a component's fields from JSON through its class table, as a scene file would, and
// collects the errors the field readers report ("states[0].tracks[1].keys[0].t: ...").
#pragma once

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

class TestFields : public engine::FieldContext {
 public:
  explicit TestFields(engine::SceneObject& holder) : holder_(holder) {}
  engine::SceneObject* resolveObject(std::string_view path) override { return holder_.find(path); }
  std::optional<engine::Template> resolveTemplate(std::string_view) override {
    return std::nullopt;
  }
  void error(const std::string& message) override {
    errors.push_back(field +
                     (fieldPath().empty() ? "" : (fieldPath()[0] == '[' ? "" : ".") + fieldPath()) +
                     ": " + message);
  }
  std::string field;
  std::vector<std::string> errors;

 private:
  engine::SceneObject& holder_;
};

inline std::vector<std::string> readFields(engine::Component& c, const engine::Json& fields) {
  TestFields ctx(c.object());
  for (const auto& [key, value] : fields.items()) {
    const engine::FieldInfo* f = c.classInfo().field(key);
    if (!f) {
      ctx.errors.push_back(key + ": unknown field");
      continue;
    }
    ctx.field = key;
    f->read(c, value, ctx);
  }
  return ctx.errors;
}
