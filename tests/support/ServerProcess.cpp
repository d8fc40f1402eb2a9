// posix_spawn with no shell, so test paths reach the child verbatim; the ready line is read
// with poll() and a deadline, so a server that never starts fails the test instead of hanging.
#include "tests/support/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

// Runs a child process and waits for the line on its stdout that says it is up, keeping the rest
// of that line for port(). The constructor does not throw when a step fails: it leaves ready_
// false, so a caller checks ready() before it uses the port. The destructor ends the child and
// reaps it. runCommand is the short form for a command that runs to its end, and
// makeTestCertificates is built on it.
extern char** environ;

namespace testing_support {
namespace {

// The result points into the strings of argv, so argv must stay alive and unchanged until the
// spawn. The closing null marks the end of the list for the child.
std::vector<char*> argvOf(std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (auto& a : argv) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> argv, std::string readyPrefix,
                             std::filesystem::path logFile, std::chrono::milliseconds startLimit)
    : logFile_(std::move(logFile)) {
  int pipeFds[2];
  // Close-on-exec keeps both pipe ends out of the child; the dup2 copy on its stdout does not
  // inherit the flag.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile_.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  auto args = argvOf(argv);
  const int spawned = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // With the parent's write end closed, the read below sees end of file when the child exits, not
  // just the deadline.
  out_ = pipeFds[0];
  if (spawned != 0) {
    // A failed spawn leaves pid_ unspecified, and the destructor must not signal a stray number.
    pid_ = -1;
    return;
  }

  const auto deadline = std::chrono::steady_clock::now() + startLimit;
  std::string buffer;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{out_, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // At least 1 ms, since the deadline may have passed after the loop test and a negative timeout
    // makes poll wait without limit.
    if (::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    char chunk[512];
    const ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) break;  // the child ended before it was ready
    buffer.append(chunk, static_cast<std::size_t>(n));
    std::size_t end;
    // One read may bring several lines or half of one; the unfinished tail stays in buffer for the
    // next read.
    while ((end = buffer.find('\n')) != std::string::npos) {
      std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      if (line.rfind(readyPrefix, 0) == 0) {
        readyText_ = line.substr(readyPrefix.size());
        ready_ = true;
        return;
      }
    }
  }
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // 300 waits of 10 ms give the child about 3 seconds to leave by itself.
    for (int i = 0; i < 300; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  if (out_ >= 0) ::close(out_);
}

int ServerProcess::port() const {
  // The last colon skips the one in "https:"; text with no number after it makes stoi throw, which
  // gives 0.
  const std::size_t colon = readyText_.rfind(':');
  if (colon == std::string::npos) return 0;
  try {
    return std::stoi(readyText_.substr(colon + 1));
  } catch (...) {
    return 0;
  }
}

std::string ServerProcess::log() const {
  std::ifstream in(logFile_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int runCommand(const std::vector<std::string>& argv) {
  std::vector<std::string> copy = argv;
  auto args = argvOf(copy);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool makeTestCertificates(const std::filesystem::path& dir, std::string& why) {
  const std::string script = std::string(FLETCH_TEST_SOURCE_DIR) + "/tools/dev-backend/make-cert";
  const int status = runCommand({"/bin/sh", script, dir.string()});
  if (status != 0) {
    why = "make-cert failed with status " + std::to_string(status);
    return false;
  }
  return true;
}

}  // namespace testing_support
