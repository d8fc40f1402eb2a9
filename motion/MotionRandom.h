// Random generators for the motions, seeded from the world's run seed so that a run with the
// same seed moves, hoots and tours exactly the same way.
#pragma once

#include <random>

#include "engine/anim/ParticleBurst.h"
#include "engine/core/World.h"

namespace motion {

inline std::mt19937 seededGenerator(engine::World& world) {
  return std::mt19937(world.system<engine::ParticleSeeds>().next());
}

}  // namespace motion
