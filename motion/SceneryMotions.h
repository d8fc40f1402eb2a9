// Small motions for targets and scenery: bobbing floats, rocking ships, turning wheels and
// cranes, sliders, spinners, an environment placer and a marker that hides its own mesh.
#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

// Bobs up and down while swinging about y; each leg takes timeValue seconds of game time.
class topDownAnim : public engine::Component {
 public:
  float posY = 0.0f;  // local y captured on the first frame
  float timeValue = 6.0f;

  void moveTop();
  void moveDown();

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
};

// Rocks about local x between -95 and -85 degrees, timeValue seconds a leg.
class shipANimation : public engine::Component {
 public:
  float timeValue = 1.5f;

  void rotate1();
  void rotate2();

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
};

// Turns about its local axes at degrees per second of game time.
class wheelCraneAnim : public engine::Component {
 public:
  float dirX = 0.0f;
  float dirY = 0.0f;
  float dirZ = 0.0f;

  static void describe(engine::ClassBuilder& c);

 protected:
  void update() override;
};

// Puts a whole environment in place on the first frame.
class EnviMover : public engine::Component {
 public:
  glm::vec3 BPos{0.0f};
  glm::vec3 BRot{0.0f};  // world Euler angles
  engine::Ref<engine::SceneObject> MainEnvironmentt;

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
};

// Slides along one world axis ("x", "y" or "z") by val units every frame.
class Translation : public engine::Component {
 public:
  glm::vec3 pos{0.0f};
  float val = 0.0f;
  std::string AXIS = "x";

  static void describe(engine::ClassBuilder& c);

 protected:
  void update() override;
};

// Spins about its local axes by rotval degrees every frame.
class Rotational : public engine::Component {
 public:
  glm::vec3 rotval{0.0f};

  static void describe(engine::ClassBuilder& c);

 protected:
  void update() override;
};

// Keeps the object (and its colliders) in the scene but stops drawing its mesh.
class hideMesh : public engine::Component {
 protected:
  void awake() override;
};
