// A session that talked to a backend and a push service replays with neither there: their
// answers are in the recording, as the game saw them, and their secrets are not.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/DevBackend.h"
#include "tests/support/TempDir.h"

namespace {

struct RunResult {
  int code;
  std::string output;
};

RunResult run(const std::string& args) {
  const std::string cmd = std::string("SDL_AUDIODRIVER=dummy ") + FLETCH_BIN + " " + args + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf{};
  while (fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  const int status = pclose(pipe.release());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string gameLines(const std::string& log) {
  std::istringstream in(log);
  std::string line, out;
  while (std::getline(in, line)) {
    bool setting = false;
    for (const char* skip :
         {"[info] settings: ", "[info] replay: ", "[info] headless run", "[info] fletch "})
      setting = setting || line.rfind(skip, 0) == 0;
    if (!setting) out += line + "\n";
  }
  return out;
}

}  // namespace

TEST(OnlineReplay, BackendAndPushAnswersReplayWithNoServerAndNoSecret) {
  testing_support::DevBackend backend(R"({"NeedRate": "yes_9", "showexternalad": "no"})");
  ASSERT_TRUE(backend.ready()) << backend.log();
  testing_support::TempDir dir;
  const auto settings = dir.path() / "online.json";
  std::ofstream(settings) << R"({"backend": {"url": ")" << backend.url() << R"(", "titleId": ")"
                          << testing_support::DevBackend::kTitleId << R"(", "caFile": ")"
                          << backend.caFile().string() << R"("}, "push": {"appId": "test-app"}})";
  const auto file = dir.path() / "online.rec";
  const RunResult live =
      run("--headless --frames 2400 --settings " + settings.string() + " --data-dir " +
          (dir.path() / "live").string() + " --record " + file.string());
  ASSERT_EQ(live.code, 0) << live.output;
  ASSERT_NE(live.output.find("successful API call"), std::string::npos) << live.output;
  backend.stop();

  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find(R"(\"session\":\"recorded\")"), std::string::npos);

  const RunResult again =
      run("--replay " + file.string() + " --data-dir " + (dir.path() / "replayed").string());
  ASSERT_EQ(again.code, 0) << again.output;
  EXPECT_NE(again.output.find("the store matches the recorded end"), std::string::npos)
      << again.output;
  EXPECT_EQ(gameLines(again.output), gameLines(live.output));
}
