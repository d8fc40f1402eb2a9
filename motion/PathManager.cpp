// The path container: its waypoint list, filled from its children when the scene gives none.
#include "motion/PathManager.h"

void PathManager::describe(engine::ClassBuilder& c) {
  c.field("waypoints", &PathManager::waypoints);
}

void PathManager::awake() {
  if (!waypoints.empty()) return;
  for (std::size_t i = 0; i < object().childCount(); ++i) waypoints.emplace_back(object().child(i));
}
