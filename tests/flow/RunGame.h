// The real binary run to its end, for the tests that watch the game from outside: its log and
// how it ended.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include "tests/support/ShellQuote.h"

namespace flow_test {

struct GameRun {
  std::string log;  // stdout and stderr together
  int status = -1;  // as from waitpid
};

inline GameRun runGame(const std::string& args) {
  const std::string cmd = testing_support::shellQuote(FLETCH_BIN) + " " + args + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  GameRun run;
  if (!pipe) return run;
  std::array<char, 4096> buf{};
  while (fgets(buf.data(), buf.size(), pipe.get())) run.log += buf.data();
  run.status = pclose(pipe.release());
  return run;
}

}  // namespace flow_test
