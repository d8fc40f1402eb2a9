// Notices scene loads for the effect pool, which outlives them: an effect still sounding when
// the scene changes is cut off, so the new scene starts free of the old one's noise.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

class SoundSceneWatch : public engine::System {
 public:
  explicit SoundSceneWatch(engine::World& world);
  // After the frame's scene change, if there was one.
  void endFrame(engine::World& world) override;

 private:
  // A load replaces every root that is not kept, so the scene changed when all of the roots
  // last seen are gone at once (a reload of the same scene keeps its name).
  bool sceneChanged(const engine::World& world) const;
  void remember(const engine::World& world);

  std::string sceneName_;
  std::vector<engine::Ref<engine::SceneObject>> roots_;
};
