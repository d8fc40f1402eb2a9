// Scene-load detection for the effect pool and the cut-off that follows it.
#include "shell/SoundSceneWatch.h"

#include <algorithm>

#include "shell/SoundManager.h"

SoundSceneWatch::SoundSceneWatch(engine::World& world) {
  remember(world);
}

bool SoundSceneWatch::sceneChanged(const engine::World& world) const {
  if (world.sceneName() != sceneName_) return true;
  return !roots_.empty() &&
         std::none_of(roots_.begin(), roots_.end(), [](const auto& r) { return !!r; });
}

void SoundSceneWatch::remember(const engine::World& world) {
  sceneName_ = world.sceneName();
  roots_.clear();  // keeps its capacity: this runs every frame
  for (std::size_t i = 0; i < world.rootCount(); ++i) {
    engine::SceneObject* r = world.root(i);
    if (!world.keptOnLoad(*r)) roots_.emplace_back(r);
  }
}

void SoundSceneWatch::endFrame(engine::World& world) {
  if (sceneChanged(world)) {
    if (SoundManager* pool = SoundManager::_instance.get(); pool && &pool->world() == &world)
      pool->StopAllMembers();
  }
  // Looked at again every frame, so roots made during play count for the next load too.
  remember(world);
}
