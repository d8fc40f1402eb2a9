// Runs a piece of a test in a forked child and brings its check failures back over a pipe,
// for tests that need a process of their own (resource limits, another user, being killed).
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/log/Log.h"

namespace prefs_testing {

// The checks a child makes; failures are collected as text and reported by the parent.
class ChildChecks {
 public:
  void check(bool ok, const std::string& what) {
    if (!ok) failures_ += what + "\n";
  }
  const std::string& failures() const { return failures_; }

 private:
  std::string failures_;
};

struct ChildOutcome {
  bool passed = false;
  std::string report;  // the child's failures, or how it ended
};

// The user tests switch to when they run as root, so file permissions mean something.
inline constexpr uid_t kNobody = 65534;

// Gives a directory tree to kNobody when running as root (for runInChild(..., asNobody)).
inline void handToNobody(const std::filesystem::path& root) {
  if (geteuid() != 0) return;
  std::error_code ec;
  if (::chown(root.c_str(), kNobody, kNobody) != 0) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return;
  }
}

// Forks; the child runs body (as kNobody when asked and running as root) and exits.
inline ChildOutcome runInChild(const std::function<void(ChildChecks&)>& body,
                               bool asNobody = false) {
  int fds[2];
  if (::pipe(fds) != 0) return {false, "pipe failed"};
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return {false, "fork failed"};
  if (pid == 0) {
    ::close(fds[0]);
    ChildChecks checks;
    try {
      engine::log::setConsole(engine::log::Console::Off);
      if (asNobody && geteuid() == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
          checks.check(false, "could not switch to user nobody");
        }
      }
      if (checks.failures().empty()) body(checks);
    } catch (const std::exception& e) {
      checks.check(false, std::string("exception: ") + e.what());
    }
    const std::string& text = checks.failures();
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(text.empty() ? 0 : 1);
  }
  ::close(fds[1]);
  std::string report;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) report.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!passed && report.empty()) report = "child ended with status " + std::to_string(status);
  return {passed, report};
}

}  // namespace prefs_testing
