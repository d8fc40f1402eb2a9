// Scene changes asked for by pages and buttons: a change that cannot happen (a name missing
// from the build list, a broken scene file) is logged and leaves the caller's state as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/World.h"

namespace shell {

// Requests the scene at the end of this frame. `undo`, when given, runs if the change is
// refused, so a caller may step its state first and have it put back.
void loadScene(engine::World& world, const std::string& nameOrIndex, std::string_view caller,
               std::function<void()> undo = {});

}  // namespace shell
