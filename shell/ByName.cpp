// Tree-order search by class name, and by-name calls on what it finds.
#include "shell/ByName.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

namespace shell {

namespace {
// Walks the roots and their children depth first, testing an object's own components before its
// children, and compares registered class names as text. findByClass returns the first match or
// null. callByClass builds on it and turns a failed lookup or an unknown method into a warning and
// false, so its callers need no null checks.
engine::Component* search(const engine::SceneObject& o, std::string_view className,
                          bool includeInactive) {
  // An inactive object ends the search of its whole branch, since nothing below it can be active
  // in the hierarchy.
  if (!includeInactive && !o.activeInHierarchy()) return nullptr;
  for (std::size_t i = 0; i < o.componentCount(); ++i)
    if (o.component(i)->classInfo().name == className) return o.component(i);
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (engine::Component* c = search(*o.child(i), className, includeInactive)) return c;
  return nullptr;
}
}  // namespace

engine::Component* findByClass(const engine::World& world, std::string_view className,
                               bool includeInactive) {
  for (std::size_t i = 0; i < world.rootCount(); ++i)
    if (engine::Component* c = search(*world.root(i), className, includeInactive)) return c;
  return nullptr;
}

bool callByClass(engine::World& world, std::string_view className, std::string_view method,
                 std::string_view caller, const engine::Arg& arg) {
  // Inactive objects count here, so a hidden page can still be told to open.
  engine::Component* c = findByClass(world, className, true);
  if (!c) {
    engine::log::warning(std::string(caller) + ": no " + std::string(className) +
                         " in this scene; " + std::string(method) + " skipped");
    return false;
  }
  if (!c->call(method, arg)) {
    engine::log::warning(std::string(caller) + ": " + std::string(className) + " has no " +
                         std::string(method));
    return false;
  }
  return true;
}

}  // namespace shell
