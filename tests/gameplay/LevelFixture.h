// A level scene opened through the harness with the shared statics reset, plus the handful of
// lookups and gestures the level-play tests share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/ui/Text.h"
#include "engine/view/Camera.h"
#include "gameplay/GameManager.h"
#include "gameplay/Header.h"
#include "gameplay/HelpPopUp.h"
#include "gameplay/LevelTargetDisplay.h"
#include "gameplay/UIManager.h"
#include "progression/SaveMe.h"
#include "shell/AudioClipManager.h"
#include "shell/SoundManager.h"
#include "tests/harness/GameHarness.h"

namespace gameplay_test {

inline std::string dataFile(const std::string& name) {
  return std::string(FLETCH_GAMEPLAY_TEST_DATA) + "/" + name;
}

class LevelTest : public ::testing::Test {
 public:
  // Opens the test level scene at a level number and runs its first frame.
  void open(int level, const std::string& file = "play.json") {
    GameManager::lvlNumber = level;
    ASSERT_TRUE(game.open(dataFile(file))) << game.log().dump();
    game.step();
  }

  // Taps away the help page (level 1) and the objective board, and waits until aiming is free.
  void startPlaying() {
    if (HelpPopUp::instance && HelpPopUp::instance->object().activeSelf()) tap();
    tap();
    ASSERT_TRUE(game.stepUntil([] { return !GameManager::paused; }, 120)) << game.log().dump();
  }

  void tap(glm::vec2 at = {640, 300}) {
    game.press(at);
    game.step();
    game.release();
    game.step();
  }

  GameManager& gm() { return *GameManager::mee; }
  engine::SceneObject& obj(const std::string& path) {
    engine::SceneObject* o = game.find(path);
    EXPECT_NE(o, nullptr) << path;
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  std::string text(const std::string& path) {
    auto* t = obj(path).getComponent<engine::ui::Text>();
    return t ? t->text : "(no text at " + path + ")";
  }
  bool active(const std::string& path) { return obj(path).activeInHierarchy(); }

  // One finished shot as the arrow reports it: its score at contact, its count a second later.
  void shoot(const std::string& hitCollider, int score) {
    engine::SceneObject* hit = hitCollider.empty() ? nullptr : &obj(hitCollider);
    gm().GetHittedScore(score);
    game.step(60);
    gm().DecremetArrow(hit);
  }

  // Gives the level a clip table whose slots hold a short clip where `filled` says so, so a
  // test can tell which identifier was played from whether the effect pool got busy.
  void clipTable(const std::function<bool(int)>& filled) {
    engine::SceneObject* holder = game.find("/SoundTableForTest");
    if (!holder) holder = game.world().createObject("SoundTableForTest");
    auto* table = holder->getComponent<AudioClipManager>();
    if (!table) table = holder->addComponent<AudioClipManager>();
    AudioClipManager::_instance = table;
    table->Sounds.clear();
    for (int i = 0; i < 31; ++i)
      table->Sounds.push_back(
          filled(i) ? engine::AudioClipRef(std::make_shared<engine::AudioClip>(
                          "s" + std::to_string(i), 24000, 1, std::vector<std::int16_t>(2400, 900)))
                    : engine::AudioClipRef());
  }
  // Effects still sounding in the pool.
  int effectsPlaying() {
    SoundManager* pool = SoundManager::_instance.get();
    int n = 0;
    if (pool)
      for (const auto& m : pool->AudioSources) n += m && m->isPlayingClip ? 1 : 0;
    return n;
  }

  testing_support::GameHarness game;
};

}  // namespace gameplay_test
