// A session that talked to a backend and a push service replays with neither there: their
// answers are in the recording, as the game saw them, and their secrets are not.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/record/ReplayCheck.h"
#include "tests/support/DevBackend.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::RunResult;

RunResult run(const std::string& args) {
  return testing_support::runFletch(FLETCH_BIN, args, "SDL_AUDIODRIVER=dummy");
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

  replay_test::expectReplaysAsRecorded(file, dir.path(), live);
}
