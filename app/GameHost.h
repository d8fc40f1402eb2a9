// Everything one run of the game needs besides the window: the world, the scene library, the
// progress store, settings, and the per-frame step. Windowed and headless runs share it.
#pragma once

#include <memory>
#include <string>

#include "app/Autoplay.h"
#include "app/Content.h"
#include "app/Options.h"
#include "app/SessionTape.h"
#include "engine/core/World.h"
#include "engine/input/InputEvent.h"
#include "engine/scene/SceneLibrary.h"
#include "platform/events/MainQueue.h"
#include "platform/settings/Settings.h"
#include "services/AdNetworks.h"

namespace app {

class GameHost {
 public:
  // With a replay plan the run takes its settings and store from the recording.
  GameHost(const Options& options, ContentDirs dirs, const ReplayPlan* replay = nullptr);
  ~GameHost();

  // Opens the first scene (the --scene one, else build index 0). False if it cannot be opened.
  bool start();
  // Worker results first, so this frame's components see them. A replay steps by the recorded
  // time step instead of `seconds`.
  void step(float seconds);
  // Hands the game one input of the window or the device (and records it when recording).
  void deliver(const engine::InputEvent& event);
  // Records this run into `sink` (call before start()).
  void record(std::unique_ptr<engine::record::Sink> sink);
  // The recording or replay of this run, if there is one.
  SessionTape* tape() { return tape_.get(); }
  // Ends the recording or checks the replay; false when a replay did not reach the recorded end.
  bool finishTape() { return tape_ ? tape_->finish() : true; }
  const Options& options() const { return options_; }
  // Adapters with worker threads hand their results to the frame loop through this.
  platform::MainQueue& mainQueue() { return mainQueue_; }
  engine::World& world() { return *world_; }
  const ContentDirs& dirs() const { return dirs_; }
  // The run's settings, also installed for platform::settings() while the host lives.
  const platform::Settings& settings() const { return settings_->get(); }
  // A problem the player must be told about on screen (a broken progress file was set aside).
  const std::string& startupProblem() const { return startupProblem_; }
  // The bot of --autoplay, when it plays; null otherwise.
  const Autoplay* autoplay() const { return autoplay_; }

 private:
  // A run opened past the start-up scene still gets what that scene keeps for the whole run
  // (the ad manager, toasts and dialogs, the rating prompt), so every later page finds them.
  void adoptStartupSurvivors(const std::string& startupScene);

  Options options_;
  platform::MainQueue mainQueue_;
  ContentDirs dirs_;
  std::unique_ptr<platform::ScopedSettings> settings_;
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<engine::SceneLibrary> scenes_;
  std::unique_ptr<ScopedAdNetworks> adNetworks_;  // the desktop ad networks, over the world
  std::string startupProblem_;
  std::string startError_;  // the run cannot start (a replay whose store could not be rebuilt)
  Autoplay* autoplay_ = nullptr;  // owned by the pointer, as its source
  std::unique_ptr<SessionTape> tape_;
  bool appFocused_ = true;
};

// Registers every component class that scene files may name.
void registerAllClasses();

}  // namespace app
