// Starting tools/dev-backend/devbackend.py with the system interpreter for a test.
#include "tests/support/DevBackend.h"

#include <fstream>

#include "platform/events/MainQueue.h"
#include "tests/support/PumpUntil.h"

namespace testing_support {

DevBackend::DevBackend(const std::string& titleDataJson, std::vector<std::string> extraArgs) {
  // On failure server_ stays empty: ready() is false and log() returns the reason in why_. url()
  // needs a server, so check ready() first.
  if (!makeTestCertificates(dir_.path(), why_)) return;
  // The temporary stream closes at the end of this statement, so the data is on file before the
  // server starts.
  std::ofstream(titleDataFile()) << titleDataJson;
  std::vector<std::string> argv = {
      kSystemPython,  std::string(FLETCH_TEST_SOURCE_DIR) + "/tools/dev-backend/devbackend.py",
      "--port",       "0",
      "--cert",       (dir_.path() / "server.pem").string(),
      "--key",        (dir_.path() / "server.key").string(),
      "--title-id",   kTitleId,
      "--title-data", titleDataFile().string(),
      "--db",         (dir_.path() / "backend.sqlite").string()};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  server_ = std::make_unique<ServerProcess>(std::move(argv), "dev-backend listening on ",
                                            dir_.path() / "server.log");
}

bool pumpUntil(platform::MainQueue& queue, const std::function<bool()>& condition,
               std::chrono::milliseconds limit) {
  // The first argument is now a callable, not a queue, which selects the general overload from
  // PumpUntil.h instead of calling this one again.
  return pumpUntil([&] { queue.pump(); }, condition, limit);
}

}  // namespace testing_support
