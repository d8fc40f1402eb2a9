// The game binary run through a shell line, its exit code and everything it printed: for the
// tests of the command line, recordings and whole runs.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/ShellQuote.h"

namespace testing_support {

struct RunResult {
  int code;
  std::string output;
};

// `env` is put before the command as it stands (assignments, or `env -u ...`); `args` are
// shell words. The leak checker is told about the system libraries that keep memory on purpose.
inline RunResult runFletch(const std::string& bin, const std::string& args,
                           const std::string& env = "") {
  const std::string cmd = env + " " + lsanSystemSuppressions(FLETCH_TEST_SOURCE_DIR) + " " +
                          shellQuote(bin) + " " + args + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf{};
  while (fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  const int status = pclose(pipe.release());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace testing_support
