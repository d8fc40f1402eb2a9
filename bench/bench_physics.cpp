// links: engine_physics
// Cost of one contact pass for 100, 1,000 and 10,000 colliders, a tenth of them moving fast.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace {

using namespace engine;

// Colliders spread at a level's density (one per 16 square metres), so a bigger count means a
// bigger level rather than a more crowded one. Movers fly 2.5 units a frame (150 units/s at
// 60 fps) and turn back at the edges.
struct Level {
  World world;
  std::vector<SceneObject*> movers;
  std::vector<float> heading;
  float side;

  explicit Level(int count) : side(4.0f * std::sqrt(static_cast<float>(count))) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(0.0f, side), height(0.0f, 10.0f), size(0.3f, 2.0f);
    for (int i = 0; i < count; ++i) {
      SceneObject* o = world.createObject(std::to_string(i));
      o->transform().setPosition({across(rng), height(rng), across(rng)});
      auto* c = o->addComponent<Collider>();
      const bool moving = i % 10 == 0;
      c->moving = moving;
      c->isTrigger = i % 2 == 0;
      if (i % 3 == 0) {
        c->shape = ColliderShape::Sphere;
        c->radius = size(rng) * 0.5f;
      } else {
        c->size = {size(rng), size(rng), size(rng)};
      }
      if (moving) {
        c->size = {0.05f, 0.05f, 0.5f};
        c->shape = ColliderShape::Box;
        movers.push_back(o);
        heading.push_back(1.0f);
      }
    }
    world.step(1.0f / 60.0f);
  }

  void moveMovers() {
    for (std::size_t i = 0; i < movers.size(); ++i) {
      glm::vec3 p = movers[i]->transform().position();
      p.z += 2.5f * heading[i];
      if (p.z < 0.0f || p.z > side) heading[i] = -heading[i];
      movers[i]->transform().setPosition(p);
    }
  }
};

void BM_ContactPass(benchmark::State& state) {
  Level level(static_cast<int>(state.range(0)));
  auto& physics = level.world.system<PhysicsSystem>();
  for (auto _ : state) {
    level.moveMovers();
    physics.lateUpdate(level.world);
  }
  state.counters["per_collider"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ContactPass)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One aim ray across the whole level.
void BM_Raycast(benchmark::State& state) {
  Level level(static_cast<int>(state.range(0)));
  auto& physics = level.world.system<PhysicsSystem>();
  const glm::vec3 origin(level.side * 0.5f, 5.0f, -1.0f);
  for (auto _ : state) benchmark::DoNotOptimize(physics.raycast(origin, {0.01f, 0.0f, 1.0f}));
  state.counters["per_collider"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Raycast)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
