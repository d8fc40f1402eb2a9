// Particle spawning and motion for bursts.
#include "engine/anim/ParticleBurst.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <random>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/view/MeshRenderer.h"

namespace engine {

namespace {

// mt19937's output is fixed by the standard but the library's distributions are not, so the
// floats are made here to keep runs identical across toolchains.
class Random {
 public:
  explicit Random(std::uint32_t seed) : gen_(seed) {}
  // Dropping 8 of the 32 bits leaves 24, which a float holds exactly, so the result runs from 0 up
  // to but not including 1.
  float unit() { return static_cast<float>(gen_() >> 8) * (1.0f / 16777216.0f); }
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

 private:
  std::mt19937 gen_;
};

}  // namespace

// The counter goes up before use, so the seeds depend only on the base and on how many were handed
// out before. Bursts that wake in another order get each other's seeds.
std::uint32_t ParticleSeeds::next() {
  // splitmix32-style mixing of base and counter, never 0 so it cannot read as "unset".
  std::uint32_t z = base_ + 0x9E3779B9u * ++count_;
  z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
  z = (z ^ (z >> 13)) * 0xC2B2AE35u;
  z ^= z >> 16;
  return z ? z : 1;
}

void ParticleBurst::describe(ClassBuilder& c) {
  c.field("count", &ParticleBurst::count);
  c.field("life", &ParticleBurst::life);
  c.field("particleLife", &ParticleBurst::particleLife);
  c.field("speedMin", &ParticleBurst::speedMin);
  c.field("speedMax", &ParticleBurst::speedMax);
  c.field("spread", &ParticleBurst::spread);
  c.field("size", &ParticleBurst::size);
  c.field("gravity", &ParticleBurst::gravity);
  c.field("mesh", &ParticleBurst::mesh);
  c.field("colors", &ParticleBurst::colors);
  c.field("seed", &ParticleBurst::seed);
}

std::size_t ParticleBurst::liveParticles() const {
  return static_cast<std::size_t>(std::count_if(particles_.begin(), particles_.end(), [](auto& p) {
    return p.object && p.object->activeSelf();
  }));
}

// Makes all particles at once from one random stream, so adding or removing a draw changes every
// particle after it.
void ParticleBurst::awake() {
  usedSeed_ = seed != 0 ? static_cast<std::uint32_t>(seed) : world().system<ParticleSeeds>().next();
  Random rnd(usedSeed_);

  int n = count;
  if (n > kMaxParticles || n < 0) {
    log::warning("ParticleBurst on " + object().path() + ": count " + std::to_string(count) +
                 " held to 0.." + std::to_string(kMaxParticles));
    n = std::clamp(n, 0, kMaxParticles);
  }
  // Equal steps in the cosine cover equal areas of a sphere, so the cosine is drawn rather than
  // the angle. A spread of 60 draws from 0.5 to 1, 0 sends everything along +z, and 180 covers the
  // whole sphere.
  const float cosSpread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
  for (int i = 0; i < n; ++i) {
    // A direction spread evenly over the cap of the cone around +z.
    const float cosTheta = rnd.range(cosSpread, 1.0f);
    // Rounding could take the difference just below 0, and its root would then be NaN.
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = rnd.range(0.0f, glm::two_pi<float>());
    const glm::vec3 dir{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};

    Particle p;
    p.velocity = dir * rnd.range(speedMin, speedMax);
    p.spin = glm::vec3(rnd.range(-360, 360), rnd.range(-360, 360), rnd.range(-360, 360));
    p.size = size * rnd.range(2.0f / 3.0f, 4.0f / 3.0f);
    // With three colours a draw of 0.5 gives 1.5, hence index 1. An empty list means white and
    // uses up no draw.
    const glm::vec4 color =
        colors.empty()
            ? glm::vec4(1)
            : colors[std::min<std::size_t>(colors.size() - 1,
                                           static_cast<std::size_t>(rnd.unit() * colors.size()))];

    SceneObject* o = world().createObject("Particle", &object());
    o->transform().setLocalScale(glm::vec3(p.size));
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = mesh;
    r->color = color;
    p.object = o;
    particles_.push_back(std::move(p));
  }
  object().destroy(std::max(life, 0.0f));
}

void ParticleBurst::update() {
  const float dt = world().time().deltaTime;
  // While scaled time stands still, particles neither move nor age.
  if (dt <= 0) return;
  // Particles live in the burst's local space, so gravity is brought into it.
  const Transform& self = transform();
  glm::vec3 scale = self.lossyScale();
  // An axis squashed to almost nothing counts as 1, since gravity is divided by the scale below.
  for (int i = 0; i < 3; ++i)
    if (std::abs(scale[i]) < 1e-6f) scale[i] = 1;
  // Dividing by the scale keeps the fall the same in world units: at scale 2, gravity of -9.81
  // becomes -4.905 locally, which the parent's scale doubles again.
  const glm::vec3 g = (glm::inverse(self.rotation()) * gravity) / scale;
  const float fadeTime = std::min(particleLife, life);

  for (Particle& p : particles_) {
    SceneObject* o = p.object.get();
    if (!o || !o->activeSelf()) continue;
    p.age += dt;
    // This has to come before the division by fadeTime below: past this point fadeTime is greater
    // than a positive age, so a life of 0 never divides. Finished particles are only switched off,
    // which is what liveParticles counts by.
    if (p.age >= fadeTime) {
      o->setActive(false);
      continue;
    }
    p.velocity += g * dt;
    Transform& t = o->transform();
    t.setLocalPosition(t.localPosition() + p.velocity * dt);
    t.rotate(p.spin * dt);
    // The size falls in a straight line: at age 0.2 of 0.8 a particle has 75% of its birth size.
    t.setLocalScale(glm::vec3(p.size * (1.0f - p.age / fadeTime)));
  }
}

}  // namespace engine
