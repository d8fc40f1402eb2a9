// The real game headless for the flow tests: the real build list and scene files, the
// generated clips, the shared statics put back to a fresh start, and taps on buttons by path.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/GameManager.h"
#include "shell/BGSoundManager.h"
#include "shell/loading.h"
#include "tests/harness/GameHarness.h"

namespace flow_test {

class Flow : public ::testing::Test {
 public:
  Flow() {
    game.world().system<engine::AudioSystem>().clips().setSearchDirs(
        {FLETCH_FLOW_GENERATED, FLETCH_TEST_CONTENT_DIR});
  }

  engine::World& world() { return game.world(); }
  std::string scene() { return world().sceneName(); }
  bool active(const std::string& path) {
    engine::SceneObject* o = game.find(path);
    return o && o->activeInHierarchy();
  }
  engine::SceneObject& obj(const std::string& path) {
    engine::SceneObject* o = game.find(path);
    if (!o) throw std::runtime_error("no object " + path + " in " + scene());
    return *o;
  }
  std::string text(const std::string& path) {
    auto* t = obj(path).getComponent<engine::ui::Text>();
    return t ? t->text : "<no text>";
  }
  // Steps until the named scene is open; false when it does not come within the budget.
  bool reach(const std::string& name, int maxFrames) {
    return game.stepUntil([&] { return scene() == name; }, maxFrames);
  }
  // A tap in the middle of the element, as a player makes it: down, then up a frame later.
  void tap(const std::string& path) {
    const auto r = world().system<engine::ui::UiSystem>().screenRect(obj(path));
    const glm::vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    game.press(centre *
               (engine::Pointer::kReferenceSize / world().system<engine::Pointer>().screenSize()));
    game.step();
    game.release();
    game.step();
  }
  void back() {
    game.back();
    game.step();
  }
  // The clip the music source plays, or "" when it is silent.
  std::string music() {
    BGSoundManager* bg = BGSoundManager::_instance.get();
    engine::AudioSource* src = bg ? bg->bgAudioSource.get() : nullptr;
    if (!src || !src->isPlaying()) return "";
    const engine::AudioClipRef& c = src->clip();
    return c.clip ? c.clip->name() : c.name;
  }

  testing_support::GameHarness game;
};

}  // namespace flow_test
