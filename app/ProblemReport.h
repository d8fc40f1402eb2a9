// What a windowed run keeps for a bug report: its last log lines and its recording so far (in
// memory), written out beside each other as problem.log and problem.rec the first time the
// game logs an error, again when such a run ends, and when it dies of a fatal signal.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>

#include "engine/log/Log.h"
#include "engine/record/Recorder.h"

namespace app {

class ProblemReport : public engine::log::Listener {
 public:
  static constexpr std::size_t kLogLines = 4000;
  // Hours of play at a few bytes a frame; the oldest frames go past it.
  static constexpr std::size_t kRecordingBytes = 64u << 20;

  // $XDG_STATE_HOME/fletch, else ~/.local/state/fletch; empty when neither is known.
  static std::filesystem::path defaultDir();

  // `ring` must outlive this report.
  ProblemReport(std::filesystem::path dir, const engine::record::RingSink& ring);
  ~ProblemReport() override;

  void line(engine::log::Level level, std::string_view text) override;
  // Writes both files now. False (and a warning) when they cannot be written.
  bool write();
  // At the end of the run: the files are brought up to date if an error was seen.
  void runEnded();
  bool sawError() const { return sawError_; }
  std::filesystem::path logFile() const { return dir_ / "problem.log"; }
  std::filesystem::path recordingFile() const { return dir_ / "problem.rec"; }

 private:
  static void onFatalSignal(int signal);
  void installSignalHandlers();

  std::filesystem::path dir_;
  const engine::record::RingSink& ring_;
  std::deque<std::string> lines_;
  bool sawError_ = false;
  bool writing_ = false;
  std::chrono::steady_clock::time_point lastWrite_{};
  std::string logPath_, recPath_;  // kept as text for the signal handler
};

}  // namespace app
