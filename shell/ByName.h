// Reaching components of higher game folders (the page switcher, the ad scheduler) by their
// registered class name, so the shell calls them without depending on their folders.
#pragma once

#include <string_view>

#include "engine/core/Arg.h"
#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace shell {

// The first component of that registered class in the loaded scene, in tree order; inactive
// objects only when asked (a page that starts hidden).
engine::Component* findByClass(const engine::World& world, std::string_view className,
                               bool includeInactive = false);

// Calls the method on the first such component. False, with a warning naming `caller`, when
// the scene has no such component or it has no such method.
bool callByClass(engine::World& world, std::string_view className, std::string_view method,
                 std::string_view caller, const engine::Arg& arg = {});

}  // namespace shell
