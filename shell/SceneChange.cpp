// Scene requests with a refusal that puts things back.
#include "shell/SceneChange.h"

#include "engine/log/Log.h"

namespace shell {

void loadScene(engine::World& world, const std::string& nameOrIndex, std::string_view caller,
               std::function<void()> undo) {
  world.requestScene(nameOrIndex, [name = nameOrIndex, who = std::string(caller),
                                   undo = std::move(undo)](bool opened) {
    if (opened) return;
    if (undo) undo();
    engine::log::error(who + ": scene \"" + name + "\" could not be opened; nothing changed");
  });
}

}  // namespace shell
