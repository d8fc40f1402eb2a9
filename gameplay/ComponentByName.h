// Reaching components of other game modules by their class name and field names, so level
// play can steer the motions of the moving targets without depending on that module.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

namespace byname {

// The first component of that registered class name on the object, or null.
engine::Component* find(engine::SceneObject& object, std::string_view className);

// Reads an integer field; nothing when the component has no such integer field.
std::optional<int> getInt(const engine::Component& c, std::string_view field);
// Writes a field from a JSON value; false (and a warning) when the field is missing or refuses
// the value.
bool set(engine::Component& c, std::string_view field, const engine::Json& value);

}  // namespace byname
