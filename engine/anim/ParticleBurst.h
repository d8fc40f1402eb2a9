// A short-lived effect (pot and fruit bursts): on wake it throws out small mesh particles that
// fall under gravity and shrink away, and after its life it destroys its own object.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace engine {

// Hands each burst of a world its own seed from one base (the run's --seed), so runs repeat
// exactly while two bursts of the same template still differ.
class ParticleSeeds : public System {
 public:
  explicit ParticleSeeds(World&) {}
  void reseed(std::uint32_t base) {
    base_ = base;
    count_ = 0;
  }
  std::uint32_t next();

 private:
  std::uint32_t base_ = 1;
  std::uint32_t count_ = 0;
};

class ParticleBurst : public Component {
 public:
  int count = 12;
  float life = 1.0f;          // seconds until the burst's object is destroyed
  float particleLife = 0.8f;  // seconds for a particle to shrink to nothing (at most `life`)
  float speedMin = 2.0f;      // units per second at birth
  float speedMax = 5.0f;
  float spread = 60.0f;  // degrees around the object's forward (+z) axis
  float size = 0.15f;    // particle scale at birth, varied by up to a third either way
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};  // world units per second squared
  Json mesh = Json{{"box", {{"size", {1, 1, 1}}}}};
  std::vector<glm::vec4> colors{{1, 1, 1, 1}};
  int seed = 0;  // 0: the next seed of the world's ParticleSeeds

  static constexpr int kMaxParticles = 500;

  std::size_t liveParticles() const;
  std::uint32_t usedSeed() const { return usedSeed_; }

  static void describe(ClassBuilder& c);

 protected:
  void awake() override;
  void update() override;

 private:
  struct Particle {
    Ref<SceneObject> object;
    glm::vec3 velocity;  // in the burst's local space
    glm::vec3 spin;      // degrees per second
    float size;
    float age = 0;
  };
  std::vector<Particle> particles_;
  std::uint32_t usedSeed_ = 0;
};

}  // namespace engine
