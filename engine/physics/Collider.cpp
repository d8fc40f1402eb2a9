// Collider and mover registration with the world's physics, and their scene-file tables.
#include "engine/physics/Collider.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

#include <atomic>

namespace engine {

namespace collider_detail {
namespace {
std::atomic<std::uint64_t> sets{0};
}
std::uint64_t fieldSets() {
  return sets.load(std::memory_order_relaxed);
}
void countFieldSet() {
  sets.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace collider_detail

void Collider::describe(ClassBuilder& c) {
  c.field("shape", &Collider::shape);
  c.field("size", &Collider::size);
  c.field("center", &Collider::center);
  c.field("radius", &Collider::radius);
  c.field("trigger", &Collider::isTrigger);
  c.field("moving", &Collider::moving);
}

Collider::~Collider() {
  // A world being torn down drops its objects without disabling them first.
  if (system_) system_->remove(*this);
}

void Collider::onEnable() {
  world().system<PhysicsSystem>().add(*this);
}

void Collider::onDisable() {
  if (system_) system_->remove(*this);
}

Mover::~Mover() {
  if (system_) system_->remove(*this);
}

void Mover::onEnable() {
  world().system<PhysicsSystem>().add(*this);
}

void Mover::onDisable() {
  if (system_) system_->remove(*this);
}

}  // namespace engine
