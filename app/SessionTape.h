// A run's recording and its replay, between the frame loop and the game host: before each
// frame the replay hands the game that frame's inputs and answers and chooses its time step;
// the recorder writes the same things down as they happen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/Options.h"
#include "engine/record/Recorder.h"
#include "engine/record/Recording.h"
#include "platform/events/MainQueue.h"
#include "platform/settings/Settings.h"

namespace app {

class GameHost;

// Settings keys a recording leaves out: anything that could hold a secret.
bool keptInRecording(std::string_view settingsKey);

// What a replay starts from, read and checked before the host is made.
struct ReplayPlan {
  std::shared_ptr<const engine::record::Recording> recording;
  platform::Settings settings;
  std::filesystem::path dataDir;  // an empty folder the store is rebuilt in
};
// Reads `file`, checks its version, and fills `options` (scene, level, seed) as the recorded
// run had them; the data folder is options.dataDir when given (it must hold no store), else a
// new folder under the system's temporary folder. Nothing with the reason in `error`.
std::optional<ReplayPlan> planReplay(const std::string& file, Options& options, std::string& error);

class SessionTape {
 public:
  // Recording into `sink`, starting from the host's store and settings as they are now.
  SessionTape(GameHost& host, std::unique_ptr<engine::record::Sink> sink);
  // Replaying; the store must already hold the recorded content.
  SessionTape(GameHost& host, std::shared_ptr<const engine::record::Recording> recording);
  ~SessionTape();

  // Inputs given before the first scene opens.
  void beforeStart();
  void started();
  // Around one frame. Returns the time step to use (the recorded one when replaying).
  float beginFrame(float seconds);
  void endFrame();
  // The run is over: a recording writes its end, a replay compares the store with the
  // recorded end and logs the outcome. False when a replay did not reach the recorded store.
  bool finish();

  bool replaying() const { return replay_ != nullptr; }
  bool replayOver() const;
  std::int64_t replayFrames() const { return replay_ ? replay_->frameCount : 0; }
  std::int64_t framesDone() const { return framesDone_; }
  engine::record::Sink* sink() const { return sink_.get(); }

 private:
  GameHost& host_;
  std::unique_ptr<engine::record::Sink> sink_;
  std::unique_ptr<engine::record::Recorder> recorder_;
  std::shared_ptr<const engine::record::Recording> replay_;
  std::size_t frameIndex_ = 0;   // into replay_->frames
  std::int64_t repeatLeft_ = 0;  // of that entry
  std::int64_t framesDone_ = 0;
  bool finished_ = false;
};

// The progress store's content now (every key, in key order).
engine::record::StoreContent storeContent();

}  // namespace app
