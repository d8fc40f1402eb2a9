// The development backend of tools/dev-backend run for one test: its own certificates, title
// data file and SQLite file in a temp dir, on a free port of 127.0.0.1.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ServerProcess.h"
#include "tests/support/TempDir.h"

namespace platform {
class MainQueue;
}

namespace testing_support {

class DevBackend {
 public:
  static constexpr const char* kTitleId = "T35T";

  // extraArgs go to the server as they are (e.g. "--user", "alice", "--poll-wait", "2").
  explicit DevBackend(const std::string& titleDataJson, std::vector<std::string> extraArgs = {});

  bool ready() const { return server_ && server_->ready(); }
  std::string url() const { return "https://localhost:" + std::to_string(server_->port()); }
  std::filesystem::path caFile() const { return dir_.path() / "ca.pem"; }
  std::filesystem::path titleDataFile() const { return dir_.path() / "title.json"; }
  std::filesystem::path dir() const { return dir_.path(); }
  std::string log() const { return server_ ? server_->log() : why_; }
  // Stops the server now (a dead backend for the test that follows).
  void stop() { server_.reset(); }

 private:
  TempDir dir_;
  std::string why_;
  std::unique_ptr<ServerProcess> server_;
};

// Pumps the queue like a frame loop until the condition holds; false if it still fails after
// the limit, which only guards against a hang and is never a speed check.
bool pumpUntil(platform::MainQueue& queue, const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace testing_support
