// The signal handler writes with open(2) and write(2) only, over buffers that already exist,
// then hands the signal on to whoever handled it before (the sanitizers' reports included).
#include "app/ProblemReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

// Keeps the latest log lines in memory and writes them out beside the session's recording, by two
// routes. In normal running line() collects the log and calls write() on an error, and runEnded()
// refreshes the files. On a fatal signal onFatalSignal() finds the report through g_report and
// writes both files itself. One report at a time holds the signal handlers, and its destructor
// puts the earlier ones back.
ProblemReport* g_report = nullptr;
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Entry i holds the earlier action of kFatalSignals[i], so both are walked with the same index.
struct sigaction g_previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];

void writeAll(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    // A short write goes round again with the rest; an error or zero ends the copy, so the loop
    // cannot spin.
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

std::filesystem::path ProblemReport::defaultDir() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is ignored, as the XDG rules ask.
  if (state && std::filesystem::path(state).is_absolute())
    return std::filesystem::path(state) / "fletch";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "state" / "fletch";
  return {};
}

ProblemReport::ProblemReport(std::filesystem::path dir, const engine::record::RingSink& ring)
    : dir_(std::move(dir)), ring_(ring) {
  // Both paths must be filled before the handlers are installed, as a signal may arrive right
  // after that.
  logPath_ = logFile().string();
  recPath_ = recordingFile().string();
  // Now, while it is safe to: a signal handler can only open files in a folder that is there.
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::create_directories(dir_, ec);
  installSignalHandlers();
}

ProblemReport::~ProblemReport() {
  // A report that never got the handlers must not take them from the one that did.
  if (g_report != this) return;
  g_report = nullptr;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &g_previous[i], nullptr);
}

void ProblemReport::installSignalHandlers() {
  if (g_report) return;
  g_report = this;
  struct sigaction act {};
  act.sa_handler = &ProblemReport::onFatalSignal;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &act, &g_previous[i]);
}

void ProblemReport::onFatalSignal(int signal) {
  if (ProblemReport* r = g_report) {
    g_report = nullptr;  // a second fault while writing must not come back here
    int fd = ::open(r->logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      for (const std::string& l : r->lines_) writeAll(fd, l.data(), l.size());
      const char* note = "[error] the game stopped on a fatal signal\n";
      writeAll(fd, note, std::strlen(note));
      ::close(fd);
    }
    fd = ::open(r->recPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      r->ring_.dumpTo(fd);
      ::close(fd);
    }
  }
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (kFatalSignals[i] == signal) {
      // SA_RESETHAND has already set the default action, so the earlier handler has to be put back
      // explicitly.
      sigaction(signal, &g_previous[i], nullptr);
      break;
    }
  }
  // The signal is blocked while its handler runs, so this one is delivered to the earlier handler
  // once this function returns.
  std::raise(signal);
}

void ProblemReport::line(engine::log::Level level, std::string_view text) {
  std::string l = "[" + std::string(engine::log::levelName(level)) + "] ";
  l += text;
  l += '\n';
  lines_.push_back(std::move(l));
  if (lines_.size() > kLogLines) lines_.pop_front();
  if (level != engine::log::Level::Error || writing_) return;
  const auto now = std::chrono::steady_clock::now();
  // A run that logs an error every frame would otherwise rewrite the files every frame.
  if (sawError_ && now - lastWrite_ < std::chrono::seconds(10)) return;
  // Errors at 0, 4 and 11 seconds write at 0 and 11; the one at 4 stays in lines_ for the next
  // write.
  sawError_ = true;
  lastWrite_ = now;
  write();
}

bool ProblemReport::write() {
  if (dir_.empty()) return false;
  writing_ = true;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  std::string error;
  bool ok = !ec;
  if (ok) {
    std::FILE* f = std::fopen(logPath_.c_str(), "wb");
    ok = f != nullptr;
    if (f) {
      for (const std::string& l : lines_) std::fwrite(l.data(), 1, l.size(), f);
      // Closing flushes the buffer, so a full disk may show only here.
      ok = std::fclose(f) == 0;
    }
  }
  ok = ok && ring_.writeTo(recordingFile(), error);
  if (ok) {
    engine::log::info("the log and the recording of this session are kept in " + logPath_ +
                      " and " + recPath_);
  } else {
    engine::log::warning("cannot keep this session's log and recording in " + dir_.string() +
                         (error.empty() ? "" : ": " + error));
  }
  writing_ = false;
  return ok;
}

void ProblemReport::runEnded() {
  // Picks up lines logged since the last write, including errors the ten-second gap held back.
  if (sawError_) write();
}

}  // namespace app
