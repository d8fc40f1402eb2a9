// `fletch classes`: the level designer's key reference, every component class a scene file may
// name with its fields (type and default) and the methods calls may name.
#pragma once

#include <string>

namespace app {

// The reference as text, classes in name order.
std::string classReference();
// Prints it; the process exit code.
int runClasses();

}  // namespace app
