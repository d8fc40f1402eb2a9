// Drives the real game headless for scenario tests: opens real scene files, steps fixed
// 1/60 s frames, presses, drags and releases the pointer, finds objects and components by
// path, and captures the log. Also the one reset of the game's shared statics.
#pragma once

#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneLibrary.h"
#include "tests/harness/Frame.h"

namespace testing_support {

// Puts every static the game's classes share across scenes (level number, selections, pause,
// instances, stored switches, coins) back to its value at program start.
void resetGameStatics();

class GameHarness {
 public:
  // A fresh world with every game class registered, the shared statics reset and an empty
  // in-memory progress store.
  GameHarness();
  ~GameHarness();

  // Opens a build-list scene by name or index, or a scene file by path. False on any error.
  bool open(const std::string& sceneOrFile);
  void step(int frames = 1);
  // Steps until the condition holds or the frame budget runs out; true if it held.
  template <class F>
  bool stepUntil(F&& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (condition()) return true;
      step();
    }
    return condition();
  }

  // Pointer, in pixels of the 1280x720 reference screen (origin bottom-left). Each takes
  // effect in the next stepped frame.
  void press(glm::vec2 at);
  void moveTo(glm::vec2 to);
  void release();
  // Press at `from`, move to `to` over `frames` frames (stepping them), stay down.
  void drag(glm::vec2 from, glm::vec2 to, int frames);
  void back();

  engine::World& world() { return *world_; }
  engine::Pointer& pointer() { return world_->system<engine::Pointer>(); }
  engine::log::Capture& log() { return log_; }
  engine::SceneObject* find(const std::string& path) const { return world_->find(path); }
  template <class T>
  T* component(const std::string& path) const {
    engine::SceneObject* o = world_->find(path);
    return o ? o->getComponent<T>() : nullptr;
  }

 private:
  engine::log::Capture log_;
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<engine::SceneLibrary> scenes_;
  glm::vec2 last_{640, 360};
};

}  // namespace testing_support
