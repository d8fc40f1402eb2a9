// Small scene-building helpers for the physics tests: boxes and spheres on their own objects,
// a component that records the contacts it hears, and a flier that moves at a fixed speed.
#pragma once

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "tests/harness/Frame.h"

namespace physics_test {

using namespace engine;

// Notes the object name of every collider it hears about, and can act on the first one.
class Listener : public Component {
 public:
  std::vector<std::string> heard;
  bool switchOffCollider = false;  // like the arrow: no contact after the first

 protected:
  void onTriggerEnter(Collider& other) override {
    heard.push_back(other.object().name());
    if (switchOffCollider)
      if (auto* c = object().getComponent<Collider>()) c->setEnabled(false);
  }
};

// Moves its object by velocity * frame time every frame, as the arrow flies.
class Flier : public Component {
 public:
  glm::vec3 velocity{0.0f};

 protected:
  void update() override { transform().translate(velocity * world().time().deltaTime, true); }
};

struct Made {
  SceneObject* object;
  Collider* collider;
  Listener* listener;
};

inline Made addBox(World& w, std::string name, glm::vec3 position, glm::vec3 size, bool trigger,
                   bool moving, SceneObject* parent = nullptr) {
  SceneObject* o = w.createObject(std::move(name), parent);
  o->transform().setPosition(position);
  auto* c = o->addComponent<Collider>();
  c->size = size;
  c->isTrigger = trigger;
  c->moving = moving;
  return {o, c, o->addComponent<Listener>()};
}

inline Made addSphere(World& w, std::string name, glm::vec3 position, float radius, bool trigger,
                      bool moving, SceneObject* parent = nullptr) {
  Made m = addBox(w, std::move(name), position, glm::vec3(1.0f), trigger, moving, parent);
  m.collider->shape = ColliderShape::Sphere;
  m.collider->radius = radius;
  return m;
}

using testing_support::kFrame;

}  // namespace physics_test
