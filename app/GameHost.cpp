// Start-up of one run: class tables, progress store, scene library, first scene.
#include "app/GameHost.h"

#include <cstdlib>

#include "app/ScreenFit.h"
#include "engine/anim/ParticleBurst.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Controls.h"
#include "engine/input/Pointer.h"
#include "engine/input/ScriptedPointer.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SqlitePrefs.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/Focus.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/GameManager.h"
#include "platform/device/DeviceId.h"
#include "platform/mail/MailPassword.h"
#include "services/QlData.h"
#include "services/RemoteConfigManager.h"
#include "shell/GetDeviceId.h"

namespace app {

namespace {
constexpr int kLastForestLevel = 13;
constexpr int kLastCityLevel = 8;
}  // namespace

GameHost::GameHost(const Options& options, ContentDirs dirs, const ReplayPlan* replay)
    : options_(options), dirs_(std::move(dirs)) {
  // Before any service sends a call: a headless run is the same run on any machine.
  if (options_.headless || options_.demo) mainQueue_.setClock(platform::MainQueue::Clock::Frames);
  // Before any scene wakes: components read their ids and addresses when they start.
  if (replay) {
    settings_ = std::make_unique<platform::ScopedSettings>(replay->settings);
  } else {
    platform::Settings::Sources sources{dirs_.content / "settings.json",
                                        platform::Settings::userFile(), std::nullopt};
    if (options_.settings) sources.explicitFile = *options_.settings;
    settings_ = std::make_unique<platform::ScopedSettings>(platform::Settings::load(sources));
  }
  registerAllClasses();
  std::optional<std::filesystem::path> dataDir;
  if (options_.dataDir) dataDir = *options_.dataDir;
  auto store = engine::openDefaultPrefs(dataDir);
  if (store) {
    if (auto problem = store->openProblem()) startupProblem_ = *problem;
    if (replay) {
      if (store->size() != 0 || !store->persistent()) {
        startError_ = "replay: the store in " + store->path().string() +
                      " could not be made afresh for the recorded content";
      } else {
        const auto& content = replay->recording->header.store;
        store->batch([&] {
          for (const auto& [key, value] : content) {
            if (const int* i = std::get_if<int>(&value))
              store->setInt(key, *i);
            else
              store->setString(key, std::get<std::string>(value));
          }
        });
      }
    }
    engine::setPrefs(std::move(store));
  }
  // The movie player finds its files through these (the intro, the ad movies).
  if (!dirs_.generated.empty()) ::setenv("FLETCH_GENERATED_DIR", dirs_.generated.c_str(), 1);
  ::setenv("FLETCH_CONTENT_DIR", dirs_.content.c_str(), 1);
  // The device id lives beside the progress store; it is made on the first start.
  shell::setDeviceIdSource([dir = dataDir.value_or(engine::defaultDataDir())] {
    return platform::device::deviceIdForRun(dir).id;
  });
  // The start-up scene logs in to the backend when the settings name one.
  services::installOnlineServices(mainQueue_);
  // The services have read what they need; nothing secret stays for a child process.
  platform::dropSecretsFromEnvironment();
  world_ = std::make_unique<engine::World>();
  // The pointer first: every later system and component reads the frame it settled. Keys and
  // the gamepad feed it; the focus walks the buttons the UI reaches.
  world_->system<engine::Pointer>();
  world_->system<engine::Controls>();
  world_->system<engine::ui::UiSystem>();
  world_->system<engine::ui::FocusRing>();
  auto& audio = world_->system<engine::AudioSystem>();
  std::vector<std::filesystem::path> soundDirs;
  if (!dirs_.generated.empty()) soundDirs.push_back(dirs_.generated);
  soundDirs.push_back(dirs_.content);
  audio.clips().setSearchDirs(std::move(soundDirs));
  world_->system<engine::ParticleSeeds>().reseed(options_.seed);
  scenes_ = std::make_unique<engine::SceneLibrary>(dirs_.content / "scenes");
  scenes_->install(*world_);
  if (replay) tape_ = std::make_unique<SessionTape>(*this, replay->recording);
#ifdef __EMSCRIPTEN__
    // The desktop networks answer from a timer thread, and a page has no threads: with none
    // installed, each ad request logs that there is no ad network, as a phone without one would.
#else
  adNetworks_ = std::make_unique<ScopedAdNetworks>(
      AdNetworks::desktop(settings_->get(), *world_, mainQueue_));
#endif
}

GameHost::~GameHost() {
  tape_.reset();
  // Its backend client hands results to this host's queue.
  services::removeOnlineServices();
  // The world's components may still read settings while they are destroyed.
  world_.reset();
}

void GameHost::record(std::unique_ptr<engine::record::Sink> sink) {
  if (!tape_) tape_ = std::make_unique<SessionTape>(*this, std::move(sink));
}

void GameHost::step(float seconds) {
  if (tape_) seconds = tape_->beginFrame(seconds);
  // A headless run counts the queue's delays in frames and waits for the answers it is owed.
  mainQueue_.advance(platform::MainQueue::Seconds(seconds));
  mainQueue_.pump();
  world_->step(seconds);
  if (tape_) tape_->endFrame();
}

void GameHost::deliver(const engine::InputEvent& e) {
  using Kind = engine::InputEvent::Kind;
  auto& ui = world_->system<engine::ui::UiSystem>();
  // Pointer and control events are recorded where they enter the engine; the rest here.
  if (e.kind != Kind::Pointer && e.kind != Kind::Control && e.kind != Kind::Stick)
    engine::recordInput(e);
  switch (e.kind) {
    case Kind::Pointer:
      world_->system<engine::Pointer>().push(e.pointer);
      break;
    case Kind::Control:
      world_->system<engine::Controls>().push(e.control, e.down);
      break;
    case Kind::Stick:
      world_->system<engine::Controls>().pushStick(e.value);
      break;
    case Kind::Text:
      ui.typeText(e.text);
      break;
    case Kind::Backspace:
      ui.backspace();
      break;
    case Kind::Enter:
      ui.enter();
      break;
    case Kind::Focus:
      if (e.down == appFocused_) break;
      appFocused_ = e.down;
      world_->setAppPaused(!e.down);
      break;
    case Kind::Screen:
      fitScreen(*world_, e.value);
      break;
  }
}

bool GameHost::start() {
  if (!startError_.empty()) {
    engine::log::error(startError_);
    return false;
  }
  if (tape_) tape_->beforeStart();
  if (options_.level) {
    // As if the level map had chosen it: the level scene then skips its own default.
    GameManager::lvlNumber = *options_.level;
    GameManager::isCameFromStarting = true;
  }
  std::optional<std::string> script = options_.script;
  if (!script && options_.demo && std::filesystem::exists(dirs_.content / "demo" / "pointer.json"))
    script = (dirs_.content / "demo" / "pointer.json").string();
  if (script) {
    auto loaded = engine::ScriptedPointer::fromFile(*script);
    if (!loaded.script) {
      engine::log::error(loaded.error);
      return false;
    }
    world_->system<engine::Pointer>().addSource(std::move(loaded.script));
  }
  // A level number alone opens the forest level scene straight away, as the map would.
  const std::string first = options_.scene.value_or(options_.level ? "level1" : "0");
  // A world's level scene opened directly plays in that world (its aim limits, its unlocks).
  if (first == "level1" || first == "level2")
    GameManager::selectedWorld = first == "level2" ? 2 : 1;
  if (options_.autoplay) {
    // The world's last level ends the run; a level reached from the menus counts as the first.
    const int last = first == "level2" ? kLastCityLevel : kLastForestLevel;
    auto bot = std::make_unique<Autoplay>(*world_, last, options_.rounds, options_.byEye);
    autoplay_ = bot.get();
    world_->system<engine::Pointer>().addSource(std::move(bot));
  }
  const auto startup = scenes_->resolve("0");
  if (startup && scenes_->resolve(first) != startup) adoptStartupSurvivors(*startup);
  if (!scenes_->open(*world_, first)) {
    engine::log::error("the first scene \"" + first + "\" could not be opened");
    return false;
  }
  if (tape_) tape_->started();
  return true;
}

void GameHost::adoptStartupSurvivors(const std::string& startupScene) {
  std::vector<engine::LoadError> errors;
  auto doc = engine::SceneDocument::read(scenes_->fileFor(startupScene), errors);
  engine::BuiltScene built;
  if (doc && errors.empty()) {
    built = engine::buildScene(*world_, doc);
    errors = std::move(built.errors);
  }
  if (!errors.empty()) {
    for (const auto& e : errors) engine::log::warning(e.toString());
    engine::log::warning("the start-up scene could not be read: no ad manager in this run");
    return;
  }
  std::vector<std::unique_ptr<engine::SceneObject>> kept;
  for (std::size_t i = 0; i < built.roots.size(); ++i)
    if (built.keep[i]) kept.push_back(std::move(built.roots[i]));
  built.roots.clear();  // the rest of the start-up scene (its logo, its step) is not wanted
  for (engine::SceneObject* root : world_->adoptRoots(std::move(kept))) {
    if (!root) continue;
    world_->keepOnLoad(*root);
    if (auto* ads = root->getComponent<QlData>()) ads->noStartupLogin = true;
  }
}

}  // namespace app
