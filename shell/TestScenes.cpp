// Test-scene buttons. The ad scheduler sits in a higher folder, so it is reached by name.
#include "shell/TestScenes.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "shell/ByName.h"
#include "shell/SceneChange.h"
#include "shell/loading.h"

// Scene shortcuts and test buttons. A handler asks for a scene change with its own class name as
// the caller, writes a log line, or calls the ad scheduler by class and method name. mainSceneTest
// goes through loading::open, which stores the target for the loading scene to open later, while
// the buttons load their scene directly.
void mainSceneTest::start() {
  loading::open(world(), "Menu", "mainSceneTest");
}

void Starter::describe(engine::ClassBuilder& c) {
  c.method("AdScene", &Starter::AdScene);
  c.method("OpenScen", &Starter::OpenScen);
}

void Starter::AdScene() {
  shell::loadScene(world(), "AdsTest", "Starter");
}

void Starter::OpenScen(std::string Scenname) {
  shell::loadScene(world(), Scenname, "Starter");
}

void InGameTest::describe(engine::ClassBuilder& c) {
  c.method("menuClick", &InGameTest::menuClick);
  c.method("ShowLC", &InGameTest::ShowLC);
  c.method("showNormalAd", &InGameTest::showNormalAd);
  c.method("showRewardAd", &InGameTest::showRewardAd);
}

void InGameTest::menuClick() {
  shell::loadScene(world(), "MenuScene", "InGameTest");
}

void InGameTest::ShowLC() {
  engine::log::info("show ad");
}

void InGameTest::showNormalAd() {
  engine::log::info("show ad");
}

void InGameTest::showRewardAd() {
  engine::log::info("show reward ad");
}

void MenuTest::describe(engine::ClassBuilder& c) {
  c.method("CallAdd", &MenuTest::CallAdd);
  c.method("CallRewardAd", &MenuTest::CallRewardAd);
}

// The scheduler is looked up before it is called, so a build without one gets an information line
// and an early return, and CallMyAds is requested only when an object was found.
void MenuTest::CallAdd() {
  if (!shell::findByClass(world(), "QlData", true)) {
    engine::log::info(
        "MenuTest: no ad scheduler (QlData) in this build; interstitial step skipped");
    return;
  }
  shell::callByClass(world(), "QlData", "CallMyAds", "MenuTest");
}
