// Scenario harness: the same start-up as the game, minus the window and the disk store.
#include "tests/harness/GameHarness.h"

#include "app/GameHost.h"
#include "engine/prefs/CachedPrefs.h"
#include "engine/prefs/Prefs.h"
#include "gameplay/GameManager.h"
#include "gameplay/Header.h"
#include "gameplay/HelpPopUp.h"
#include "gameplay/LevelTargetDisplay.h"
#include "gameplay/UIManager.h"
#include "progression/CharacterUI.h"
#include "progression/LevelComplete.h"
#include "progression/Resultmanager.h"
#include "progression/SaveMe.h"
#include "progression/SelectLevel.h"
#include "progression/Upgrade.h"
#include "progression/characterSelection.h"
#include "progression/storeManager.h"
#include "services/AdsManagerQl.h"
#include "services/AppChecker.h"
#include "services/PushManager.h"
#include "services/QlData.h"
#include "services/RateManager.h"
#include "services/RemoteConfigManager.h"
#include "shell/AudioClipManager.h"
#include "shell/BGSoundManager.h"
#include "shell/ExitPopUp.h"
#include "shell/LoopSoundManager.h"
#include "shell/MyToast.h"
#include "shell/NativeDialog.h"
#include "shell/SETTINGUTILS.h"
#include "shell/SoundManager.h"
#include "shell/loading.h"

namespace testing_support {

// Gives a test a world that starts as the game does, with scripted pointer input, fixed frames and
// preferences kept in memory. Much of the game's state sits in statics that outlive a world, so
// the constructor puts them back to their starting values before it builds one; a static left out
// of the reset would carry over into the next test. After that a test opens a scene, pushes
// pointer events and steps frames to let the game react.
void resetGameStatics() {
  GameManager::paused = false;
  GameManager::singleton = nullptr;
  GameManager::mee = nullptr;
  GameManager::currentlevel = 1;
  GameManager::totalscore = 0;
  GameManager::lvlNumber = 0;
  GameManager::selectedCharacter = 2;
  GameManager::selectedWorld = 1;
  GameManager::selectedBow = 1;
  GameManager::isCameFromStarting = false;
  UIManager::obj = nullptr;
  UIManager::isPopupOpend = false;
  HelpPopUp::instance = nullptr;
  LevelTargetDisplay::obj = nullptr;
  LevelTargetDisplay::dtext.clear();
  Header::obj = nullptr;
  storeManager::coins = 0;
  SaveMe::mee = nullptr;
  CharacterUI::pagetype = "fail";
  CharacterUI::instance = nullptr;
  SelectLevel::isCharSelectOpen = true;
  SelectLevel::mee = nullptr;
  Upgrade::mee = nullptr;
  Upgrade::currentbow = 1;
  characterSelection::mee = nullptr;
  loading::sceneName = "Menu";
  ExitPopUp::instance = nullptr;
  MyToast::mee = nullptr;
  NativeDialogs::instance = nullptr;
  Resultmanager::mee = nullptr;
  QlData::mee = nullptr;
  QlData::resetFlags();
  AppChecker::GiftGameName.clear();
  AppChecker::GiftGamePackage.clear();
  PushManager::extraMessage.clear();
  services::RemoteConfigManager::IsNetAvailable = false;
  services::RemoteConfigManager::BackendUserID.clear();
  AdsManagerQl::NetAAdReady = false;
  RateManager::mee = nullptr;
  AudioClipManager::_instance = nullptr;
  SoundManager::_instance = nullptr;
  BGSoundManager::_instance = nullptr;
  LoopSoundManager::_instance = nullptr;
  SETTINGUTILS::music = false;
  SETTINGUTILS::sound = false;
  SETTINGUTILS::Notification = false;
  SETTINGUTILS::Hint = false;
}

GameHarness::GameHarness() {
  engine::log::setConsole(engine::log::Console::Off);
  // Runs again for each harness built in the process, so registering the same classes repeatedly
  // has to be harmless.
  app::registerAllClasses();
  resetGameStatics();
  // Replaced before the world exists, so nothing in it can read values stored by an earlier test.
  engine::setPrefs(std::make_unique<engine::MemoryPrefs>());
  world_ = std::make_unique<engine::World>();
  scenes_ =
      std::make_unique<engine::SceneLibrary>(std::string(FLETCH_HARNESS_CONTENT_DIR) + "/scenes");
  scenes_->install(*world_);
  world_->system<engine::Pointer>();
}

GameHarness::~GameHarness() {
  // Destroyed by hand, so the world goes while the scene library and the other members are still
  // alive, whatever their order of declaration.
  world_.reset();
}

// Steps no frame itself; a caller that needs the first frame has to step, and should check the
// result.
bool GameHarness::open(const std::string& sceneOrFile) {
  return scenes_->open(*world_, sceneOrFile);
}

void GameHarness::step(int frames) {
  for (int i = 0; i < frames; ++i) world_->step(kFrame);
}

void GameHarness::press(glm::vec2 at) {
  // Kept in reference coordinates, so release() can lift the pointer where it was last put.
  last_ = at;
  pointer().pushDown(pointer().fromReference(at));
}

void GameHarness::moveTo(glm::vec2 to) {
  last_ = to;
  pointer().pushMove(pointer().fromReference(to));
}

void GameHarness::release() {
  pointer().pushUp(pointer().fromReference(last_));
}

void GameHarness::drag(glm::vec2 from, glm::vec2 to, int frames) {
  press(from);
  step();
  // Starts at 1 so that the last move lands exactly on the end: 100 to 200 in 4 frames gives 125,
  // 150, 175, 200. The pointer stays down afterwards, and with 0 frames only the press happens.
  for (int i = 1; i <= frames; ++i) {
    moveTo(from + (to - from) * (static_cast<float>(i) / frames));
    step();
  }
}

void GameHarness::back() {
  pointer().pushBack();
}

}  // namespace testing_support
