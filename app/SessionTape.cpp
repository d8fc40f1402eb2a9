// Recording and replaying through the game host.
#include "app/SessionTape.h"

#include <unistd.h>
#include <cstdlib>

#include "app/GameHost.h"
#include "engine/input/Controls.h"
#include "engine/input/Pointer.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SqlitePrefs.h"

namespace app {

namespace {

namespace rec = engine::record;

// Ties a run to a recording in one of two modes: a Recorder writes down what happens, or a stored
// Recording is fed back into the host. For a replay, planReplay() comes first and bends the
// options to the recorded start; the host is then made from them, and a SessionTape on top of it.
// The calls then run beforeStart(), started(), beginFrame() and endFrame() around each frame, and
// finish() at the end. A replay's position is the pair frameIndex_ and repeatLeft_, which
// beginFrame() alone moves forward.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Scene and level are written only when the options name them, so planReplay() can tell "not
// given" from a value and leave the option unset.
rec::Header headerFor(const GameHost& host) {
  rec::Header h;
  h.version = versionText();
  h.seed = host.options().seed;
  const Options& o = host.options();
  if (o.scene) h.start["scene"] = *o.scene;
  if (o.level) h.start["level"] = *o.level;
  h.settings = host.settings().toJson(keptInRecording);
  h.store = storeContent();
  return h;
}

}  // namespace

// The words match anywhere in the lowercased key, so "net.authToken" is dropped, and so is a
// harmless "ui.tokenCount". New words must be lower case or they never match.
bool keptInRecording(std::string_view key) {
  const std::string k = lower(key);
  for (const char* word : {"password", "secret", "token", "session", "apikey", "credential"})
    if (k.find(word) != std::string::npos) return false;
  return true;
}

rec::StoreContent storeContent() {
  // The cast gives null when the preferences are of another kind, and the content then counts as
  // empty. Otherwise the values are copied, so later writes don't alter the result.
  if (auto* cached = dynamic_cast<const engine::CachedPrefs*>(&engine::prefs())) {
    return rec::StoreContent(cached->values().begin(), cached->values().end());
  }
  return {};
}

// The options are changed step by step, so after a failure they may already be partly overwritten
// and should not be used for a run.
std::optional<ReplayPlan> planReplay(const std::string& file, Options& options,
                                     std::string& error) {
  rec::ReadResult read = rec::readRecording(file, versionText());
  if (!read.recording) {
    error = read.error;
    return std::nullopt;
  }
  // Shared and const, so the plan and the tape can hold the same frames without copying them. The
  // reference h stays valid when the pointer is moved into the plan below, since the recording
  // itself does not move.
  auto recording = std::make_shared<const rec::Recording>(std::move(*read.recording));
  const rec::Header& h = recording->header;
  if (h.partial) {
    error = file +
            ": this recording lost its first frames (the session outgrew the buffer that kept "
            "it), so it cannot be played from its start";
    return std::nullopt;
  }
  ReplayPlan plan;
  std::string why;
  auto settings = platform::Settings::parse(h.settings.dump(), file + " (its settings)", why);
  if (!settings) {
    error = why;
    return std::nullopt;
  }
  plan.settings = std::move(*settings);
  // The recorded start, whatever the command line said: it is the recorded run that replays.
  options.scene.reset();
  // Cleared before the header is read: a recording without a level must not inherit the one from
  // the command line.
  options.level.reset();
  const rec::Json& start = h.start;
  if (auto it = start.find("scene"); it != start.end()) {
    if (!it->is_string()) {
      error = file + ": the start's \"scene\" must be a text";
      return std::nullopt;
    }
    options.scene = it->get<std::string>();
  }
  if (auto it = start.find("level"); it != start.end()) {
    // The range is checked at 64 bits before the value is narrowed to int: 0 and 1000 pass, 1001
    // and 3.0 are refused.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 1000) {
      error = file + ": the start's \"level\" must be a level number";
      return std::nullopt;
    }
    options.level = it->get<int>();
  }
  options.seed = h.seed;
  options.script.reset();
  options.demo = false;
  options.autoplay = false;
  // Never the player's own progress: the replay rebuilds the recorded store in a folder of
  // its own.
  if (options.dataDir) {
    // Only the store's own file matters here; other files in the folder, or a folder that does not
    // exist yet, are accepted.
    plan.dataDir = *options.dataDir;
    std::error_code ec;
    if (std::filesystem::exists(plan.dataDir / engine::SqlitePrefs::kFileName, ec)) {
      error = "--data-dir " + plan.dataDir.string() +
              " holds a progress store; a replay rebuilds the recorded one and needs a folder "
              "without one";
      return std::nullopt;
    }
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        (tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp")) + "/fletch-replay-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards. A
    // relative or unset TMPDIR falls back to /tmp.
    if (!::mkdtemp(pattern.data())) {
      error = "cannot make a folder for the replay's store under " + pattern;
      return std::nullopt;
    }
    plan.dataDir = pattern;
  }
  options.dataDir = plan.dataDir.string();
  if (!recording->warning.empty()) engine::log::warning(recording->warning);
  plan.recording = std::move(recording);
  return plan;
}

SessionTape::SessionTape(GameHost& host, std::unique_ptr<rec::Sink> sink)
    : host_(host), sink_(std::move(sink)) {
  // The sink is declared before the recorder in the class, so it is destroyed after the recorder
  // that was given a reference to it.
  recorder_ = std::make_unique<rec::Recorder>(headerFor(host),
                                              host.world().system<engine::Pointer>(), *sink_);
  recorder_->install();
  host.mainQueue().setAnswerTap([this](const std::string& channel, const rec::Json& payload) {
    recorder_->answer(channel, payload);
  });
}

SessionTape::SessionTape(GameHost& host, std::shared_ptr<const rec::Recording> recording)
    : host_(host), replay_(std::move(recording)) {
  host.mainQueue().setReplaying(true);
  host.world().system<engine::Controls>().setDerivesPointer(false);
  // With no frames this stays 0 and replayOver() is true from the start.
  if (!replay_->frames.empty()) repeatLeft_ = replay_->frames.front().repeat;
}

SessionTape::~SessionTape() {
  // The tap captures this, so it must be gone before the tape is. The host's queue therefore has
  // to outlive the tape.
  host_.mainQueue().setAnswerTap({});
  if (replay_) host_.mainQueue().setReplaying(false);
}

void SessionTape::beforeStart() {
  if (replay_)
    for (const engine::InputEvent& e : replay_->beforeStart) host_.deliver(e);
}

void SessionTape::started() {
  if (recorder_) recorder_->started();
}

bool SessionTape::replayOver() const {
  return replay_ && frameIndex_ >= replay_->frames.size();
}

float SessionTape::beginFrame(float seconds) {
  // Counted first, so the warnings below number frames from 1.
  ++framesDone_;
  if (recorder_) {
    recorder_->beginFrame(seconds);
    return seconds;
  }
  // Past the recorded end nothing is delivered and the caller's own step is used.
  if (!replay_ || replayOver()) return seconds;
  // An entry stands for repeat equal frames. With repeat 3, repeatLeft_ goes 3, 2, 1: inputs and
  // answers are delivered at 3 only, and the step after 1 moves on to the next entry.
  const rec::Frame& f = replay_->frames[frameIndex_];
  // A folded run's first frame carries what the entry holds; the rest are plain.
  if (repeatLeft_ == f.repeat) {
    for (const engine::InputEvent& e : f.events) host_.deliver(e);
    for (const rec::Answer& a : f.answers)
      if (!host_.mainQueue().deliverRecorded(a.channel, a.payload))
        engine::log::warning("replay: frame " + std::to_string(framesDone_) +
                             ": no one takes the recorded answer on \"" + a.channel + "\"");
  }
  const float dt = f.dt;
  // Testing for <= 0 lets an entry with repeat 0 still play one frame instead of stalling the
  // replay.
  if (--repeatLeft_ <= 0) {
    ++frameIndex_;
    if (frameIndex_ < replay_->frames.size()) repeatLeft_ = replay_->frames[frameIndex_].repeat;
  }
  return dt;
}

void SessionTape::endFrame() {
  if (recorder_) recorder_->endFrame();
}

// Only the first call does the work. Later calls return true even if the first one returned false,
// so the caller must keep the first result.
bool SessionTape::finish() {
  if (finished_) return true;
  finished_ = true;
  if (recorder_) {
    recorder_->finish(storeContent());
    return true;
  }
  if (!replay_) return true;
  // A replay stopped early is not a failure: its store cannot be expected to match the end of the
  // whole session.
  if (!replayOver()) {
    engine::log::warning("replay: stopped after " + std::to_string(framesDone_) + " of " +
                         std::to_string(replay_->frameCount) + " recorded frames");
    return true;
  }
  if (!replay_->endStore) {
    engine::log::info("replay: played all " + std::to_string(replay_->frameCount) +
                      " recorded frames (the recording has no end to compare the store with)");
    return true;
  }
  // An empty difference means that the stores match.
  const std::string diff = rec::storeDifference(*replay_->endStore, storeContent());
  if (!diff.empty()) {
    engine::log::error("replay: the store differs from the recorded end: " + diff);
    return false;
  }
  engine::log::info("replay: played all " + std::to_string(replay_->frameCount) +
                    " recorded frames; the store matches the recorded end");
  return true;
}

}  // namespace app
