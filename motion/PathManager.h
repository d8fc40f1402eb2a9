// A path for waypoint followers: an ordered list of waypoint objects whose world positions
// the follower reads when a move starts.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

class PathManager : public engine::Component {
 public:
  // Left empty in the scene, it takes the object's children in order when it wakes, so a path
  // is written as a parent with its waypoints below it.
  std::vector<engine::Ref<engine::SceneObject>> waypoints;

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
};
