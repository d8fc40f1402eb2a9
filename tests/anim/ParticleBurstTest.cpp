// Particle bursts: spawn on wake, fall and shrink, destroy themselves after their life, and
// repeat exactly for a seed.
#include <gtest/gtest.h>

#include "engine/anim/ParticleBurst.h"
#include "engine/core/Transform.h"
#include "engine/view/MeshRenderer.h"
#include "tests/anim/Fields.h"
#include "tests/harness/Frame.h"

using namespace engine;

namespace {
using testing_support::kFrame;

// A burst placed like the pot burst: at a point, turned (-90, 0, 0) so its +z points up.
ParticleBurst* spawn(World& w, const char* fields, glm::vec3 at = {0, 5, 0}) {
  SceneObject* o = w.createObject("PotBlast");
  o->setActive(false);
  o->transform().setPosition(at);
  o->transform().setEulerAngles({-90, 0, 0});
  auto* b = o->addComponent<ParticleBurst>();
  EXPECT_TRUE(readFields(*b, Json::parse(fields)).empty());
  o->setActive(true);
  return b;
}

std::vector<glm::vec3> particlePositions(const SceneObject& o) {
  std::vector<glm::vec3> out;
  for (std::size_t i = 0; i < o.childCount(); ++i)
    out.push_back(o.child(i)->transform().position());
  return out;
}
}  // namespace

TEST(AnimBurst, SpawnsMeshParticlesOnWakeAndDestroysItselfAfterItsLife) {
  World w;
  auto* b = spawn(w, R"({"count": 9, "life": 0.5, "particleLife": 0.25,
                         "mesh": {"sphere": {"radius": 0.5}}, "colors": ["#ff0000"]})");
  Ref<SceneObject> burst(&b->object());
  ASSERT_EQ(burst->childCount(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    auto* r = burst->child(i)->getComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh, Json::parse(R"({"sphere": {"radius": 0.5}})"));
    EXPECT_EQ(r->color, glm::vec4(1, 0, 0, 1));
  }
  EXPECT_EQ(b->liveParticles(), 9u);

  for (int i = 0; i < 14; ++i) w.step(kFrame);
  EXPECT_EQ(b->liveParticles(), 9u);
  for (int i = 0; i < 2; ++i) w.step(kFrame);
  EXPECT_EQ(b->liveParticles(), 0u);  // shrunk away after 0.25 s
  for (int i = 0; i < 13; ++i) w.step(kFrame);
  ASSERT_TRUE(burst);
  for (int i = 0; i < 2; ++i) w.step(kFrame);
  EXPECT_FALSE(burst);  // 0.5 s
}

TEST(AnimBurst, ParticlesFlyOutAlongTheBurstThenFallAndShrink) {
  World w;
  auto* b = spawn(w, R"({"count": 20, "life": 3, "particleLife": 2.5, "spread": 10,
                         "speedMin": 4, "speedMax": 6, "size": 0.3})");
  const SceneObject& o = b->object();
  const float startSize = o.child(0)->transform().localScale().x;
  EXPECT_EQ(o.child(0)->getComponent<MeshRenderer>()->mesh,
            Json::parse(R"({"box": {"size": [1, 1, 1]}})"));  // small cubes unless told otherwise
  for (int i = 0; i < 6; ++i) w.step(kFrame);
  for (const glm::vec3& p : particlePositions(o)) EXPECT_GT(p.y, 5.2f);  // up first
  for (int i = 0; i < 84; ++i) w.step(kFrame);                           // 1.5 s in all
  for (const glm::vec3& p : particlePositions(o)) {
    EXPECT_LT(p.y, 5.0f);  // gravity pulls down the world, whatever way the burst faces
    EXPECT_LT(std::abs(p.x), 2.0f);
  }
  EXPECT_LT(o.child(0)->transform().localScale().x, startSize * 0.5f);
}

TEST(AnimBurst, SameSeedSameBurstAndEachBurstOfARunDiffers) {
  auto runOnce = [](std::uint32_t base) {
    World w;
    w.system<ParticleSeeds>().reseed(base);
    auto* first = spawn(w, R"({"count": 5, "life": 2})");
    auto* second = spawn(w, R"({"count": 5, "life": 2})");
    for (int i = 0; i < 20; ++i) w.step(kFrame);
    return std::make_pair(particlePositions(first->object()), particlePositions(second->object()));
  };
  const auto a = runOnce(7);
  const auto b = runOnce(7);
  const auto c = runOnce(8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a.first, a.second);
  EXPECT_NE(a.first, c.first);

  // A seed on the burst itself wins over the run's.
  World w;
  auto* fixed1 = spawn(w, R"({"count": 3, "seed": 42})");
  auto* fixed2 = spawn(w, R"({"count": 3, "seed": 42})");
  EXPECT_EQ(fixed1->usedSeed(), 42u);
  for (int i = 0; i < 10; ++i) w.step(kFrame);
  EXPECT_EQ(particlePositions(fixed1->object()), particlePositions(fixed2->object()));
}
