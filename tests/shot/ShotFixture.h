// The shot-test level opened through the harness with the shared statics reset, and the few
// gestures and lookups the shot tests share: draw and let go, find the flying arrow, put a
// target on the line the arrow actually flies along.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/glm.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentBackend.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "gameplay/Arrow.h"
#include "gameplay/ArrowAimer.h"
#include "gameplay/CameraStraightAim.h"
#include "gameplay/GameManager.h"
#include "gameplay/LevelTargetDisplay.h"
#include "gameplay/UIManager.h"
#include "progression/SaveMe.h"
#include "tests/harness/GameHarness.h"

namespace shot_test {

inline std::string dataFile(const std::string& name) {
  return std::string(FLETCH_SHOT_TEST_DATA) + "/" + name;
}

inline const char* kLevel = "/Levels/S";
inline const char* kMainCamera = "/Levels/S/Rig/Main Camera";
inline const char* kFollowCamera = "/Levels/S/Rig/Follow Camera";
inline const glm::vec2 kCentre{640, 360};

// The silent device, noting the name of every clip that starts, so a test can hear which
// sounds the shot asked for (the clip table names each clip after its sound identifier).
class ListeningBackend : public engine::SilentBackend {
 public:
  std::uint64_t start(const std::shared_ptr<const engine::AudioClip>& clip, bool loop,
                      float gain) override {
    if (clip) heard.push_back(clip->name());
    return SilentBackend::start(clip, loop, gain);
  }
  int count(const std::string& name) const {
    return static_cast<int>(std::count(heard.begin(), heard.end(), name));
  }
  std::vector<std::string> heard;
};

class ShotTest : public ::testing::Test {
 protected:
  ShotTest() {
    GameManager::lvlNumber = 2;
    auto device = std::make_unique<ListeningBackend>();
    sound = device.get();
    game.world().system<engine::AudioSystem>().useBackend(std::move(device));
  }

  void SetUp() override { openLevel(); }

  // Opens the level and taps the objective board away, so that aiming is free.
  void openLevel() {
    ASSERT_TRUE(game.open(dataFile("shot.json"))) << game.log().dump();
    game.step();
    game.press({640, 300});
    game.step();
    game.release();
    ASSERT_TRUE(game.stepUntil([] { return !GameManager::paused; }, 120)) << game.log().dump();
  }

  engine::SceneObject& obj(const std::string& path) {
    engine::SceneObject* o = game.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  std::string at(const std::string& rel) const { return std::string(kLevel) + "/" + rel; }
  GameManager& gm() { return *GameManager::mee; }
  CameraStraightAim& aim() { return *obj(kMainCamera).getComponent<CameraStraightAim>(); }
  ArrowAimer& follow() { return *obj(kFollowCamera).getComponent<ArrowAimer>(); }
  std::string scoreText() { return UIManager::obj->DisplayScore->text; }

  // Press, hold for `frames` frames (the press frame counts), let go and run the release frame.
  void drawAndLetGo(int frames = 14, glm::vec2 where = kCentre) {
    game.press(where);
    game.step(frames);
    game.release();
    game.step();
  }
  // The arrow of the last draw, when one flies.
  Arrow* flying() {
    engine::SceneObject* a = aim().passingarrow.get();
    return a && a->activeSelf() ? a->getComponent<Arrow>() : nullptr;
  }
  Arrow& shoot() {
    drawAndLetGo();
    Arrow* a = flying();
    if (!a) throw std::runtime_error("no arrow flies\n" + game.log().dump());
    return *a;
  }

  // Moves the thing `hitPath` belongs to (its kind group, or its root in the level) so that
  // the hit collider's centre sits `distance` metres along the arrow's flight line.
  void putOnLine(const std::string& hitPath, float distance, const Arrow& arrow,
                 glm::vec3 nudge = glm::vec3(0.0f)) {
    engine::SceneObject& hit = obj(at(hitPath));
    engine::SceneObject* mover = &hit;
    while (mover->parent() && mover->parent() != &obj(kLevel)) mover = mover->parent();
    const glm::vec3 want =
        arrow.transform().position() + glm::normalize(arrow.direct) * distance + nudge;
    mover->transform().setPosition(mover->transform().position() +
                                   (want - hit.transform().position()));
  }

  testing_support::GameHarness game;
  ListeningBackend* sound = nullptr;
};

}  // namespace shot_test
