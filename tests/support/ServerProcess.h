// A server the test starts as a child process (the development backend, a mail server): its
// ready line is awaited on stdout, its log collected, and it is stopped when the test ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class ServerProcess {
 public:
  // Runs argv with stdout read here and stderr appended to logFile; waits for a stdout line
  // that starts with readyPrefix and keeps what follows it (an address, a port).
  ServerProcess(std::vector<std::string> argv, std::string readyPrefix,
                std::filesystem::path logFile,
                std::chrono::milliseconds startLimit = std::chrono::seconds(20));
  // SIGTERM, then SIGKILL if it has not gone within a few seconds.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool ready() const { return ready_; }
  // The rest of the ready line, e.g. "https://127.0.0.1:40833".
  const std::string& readyText() const { return readyText_; }
  // The number after the last ':' of the ready text; 0 when there is none.
  int port() const;
  // Everything the server wrote to stderr so far, plus what start-up printed on failure.
  std::string log() const;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool ready_ = false;
  std::string readyText_;
  std::filesystem::path logFile_;
};

// The interpreter that sees Debian's Python modules.
inline constexpr const char* kSystemPython = "/usr/bin/python3";

// A private CA and a localhost server certificate made by tools/dev-backend/make-cert in dir:
// ca.pem, server.pem, server.key. False (with the reason in why) if it could not be made.
bool makeTestCertificates(const std::filesystem::path& dir, std::string& why);

// Runs a command to the end without a shell; its exit status, or -1 when it could not start.
int runCommand(const std::vector<std::string>& argv);

}  // namespace testing_support
