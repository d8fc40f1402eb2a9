// Whole sessions through the real binary: a scripted run in an offscreen window, recorded, then
// replayed headless, must log the same lines and end with the same store; a recording of
// another version is refused; a windowed run that logs an error or dies keeps its log and its
// recording for a report.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "engine/record/Recording.h"
#include "tests/record/ReplayCheck.h"
#include "tests/support/RunFletch.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::RunResult;

// Several variables in env are parted by spaces, so a caller that adds one to kOffscreen starts it
// with a space.
RunResult run(const std::string& args, const std::string& env = "") {
  return testing_support::runFletch(FLETCH_BIN, args, env);
}

using replay_test::gameLines;

// A file that cannot be opened reads as an empty string, without an error. A check that some text
// is absent therefore needs another beside it that some text is present.
std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// SDL's offscreen and dummy drivers let a windowed run go ahead on a machine with no display or
// sound card.
const std::string kOffscreen = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";
// Small and plain: the runs are about inputs, not pictures.
const std::string kSmall = " --size 320x240 --quality fastest";

// One scripted run. The test itself adds the size, the data folder and the recording's path, so
// args holds only what sets this session apart.
struct Session {
  // Ends up as the last part of the test's name, where googletest takes only letters, digits and
  // underscores, and no name twice.
  const char* name;
  std::string args;
};

class RecordedSession : public ::testing::TestWithParam<Session> {};

}  // namespace

// The live run keeps its store in "live" and the replay in "replayed", so the replay cannot start
// from progress the live run saved. XDG_STATE_HOME points into the temporary folder too, which
// keeps what the run writes there out of the user's own state folder.
TEST_P(RecordedSession, ReplaysHeadlessToTheSameLogAndStore) {
  testing_support::TempDir dir;
  const Session& s = GetParam();
  const auto file = dir.path() / "session.rec";
  const RunResult live = run(s.args + kSmall + " --data-dir " + (dir.path() / "live").string() +
                                 " --record " + file.string(),
                             kOffscreen + " XDG_STATE_HOME=" + dir.path().string());
  ASSERT_EQ(live.code, 0) << live.output;
  // A fatal failure inside this helper returns only from the helper, so the check below still runs
  // after it.
  replay_test::expectReplaysAsRecorded(file, dir.path(), live);
  // Two empty logs would also compare equal. The size counts characters, not lines, and is taken
  // after gameLines has dropped the lines about the run's setting.
  EXPECT_GT(gameLines(live.output).size(), 200u) << live.output;  // the session said something
}

// The names come out as Windowed/RecordedSession.ReplaysHeadlessToTheSameLogAndStore/ForestLevel
// and so on, which is what a test filter has to match.
INSTANTIATE_TEST_SUITE_P(
    Windowed, RecordedSession,
    ::testing::Values(
        Session{"ForestLevel", std::string("--level 1 --frames 420 --script ") +
                                   FLETCH_TEST_SOURCE_DIR + "/tests/levels/scripts/level1.json"},
        Session{"CityLevel", std::string("--scene level2 --level 1 --frames 420 --script ") +
                                 FLETCH_TEST_SOURCE_DIR + "/tests/levels/scripts/city1.json"},
        Session{"MenuMapAndShop", std::string("--scene Menu --frames 330 --script ") +
                                      FLETCH_TEST_SOURCE_DIR + "/tests/record/menu-map-shop.json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Replay, ARecordingOfAnotherVersionIsRefusedAndSaysSo) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "old.rec";
  const RunResult live = run("--headless --level 1 --frames 5 --data-dir " +
                             (dir.path() / "a").string() + " --record " + file.string());
  ASSERT_EQ(live.code, 0) << live.output;
  std::string text = readText(file);
  // Matches only JSON written without a space after the colon. The assertion after the search
  // shows the start of the recording if that form ever changes.
  const std::string version = "\"version\":\"fletch ";
  const auto at = text.find(version);
  ASSERT_NE(at, std::string::npos) << text.substr(0, 200);
  // The count stops just before the closing quote, which stays in place. The searched text is 18
  // characters long, so with a version of 5 characters the quote is found at offset 23, and 23
  // characters are replaced.
  text.replace(at, text.find('"', at + version.size()) - at, "\"version\":\"fletch 0.0.1");
  // The temporary stream closes at the end of this statement, so the changed text is on disk
  // before the replay opens it.
  std::ofstream(file) << text;
  const RunResult again = run("--replay " + file.string());
  EXPECT_EQ(again.code, 2) << again.output;
  EXPECT_NE(again.output.find("recorded by fletch 0.0.1, and this is fletch "), std::string::npos)
      << again.output;
  EXPECT_NE(again.output.find("replays only in the build that recorded it"), std::string::npos);
}

// One settings file carries both kinds of value: a user name and a quality that must reach the
// recording, and a password and a session token that must not.
TEST(Replay, ARecordingKeepsTheSettingsButNoSecret) {
  testing_support::TempDir dir;
  const auto settings = dir.path() / "s.json";
  std::ofstream(settings) << R"({"mail": {"smtpUser": "reviews-bob", "smtpPassword": "hunter2"},
    "backend": {"sessionToken": "abc-secret-123"}, "graphics": {"quality": "low"}})";
  const auto file = dir.path() / "s.rec";
  ASSERT_EQ(run("--headless --level 1 --frames 2 --settings " + settings.string() + " --data-dir " +
                (dir.path() / "a").string() + " --record " + file.string())
                .code,
            0);
  const std::string text = readText(file);
  // These two finds come first for a reason: they show that the settings were recorded at all,
  // without which the two absences below would prove nothing.
  EXPECT_NE(text.find("reviews-bob"), std::string::npos);
  EXPECT_NE(text.find("\"quality\":\"low\""), std::string::npos);
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_EQ(text.find("abc-secret-123"), std::string::npos);
}

TEST(Replay, NeverTouchesAStoreThatIsThere) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "s.rec";
  const auto data = dir.path() / "data";
  ASSERT_EQ(run("--headless --level 1 --frames 5 --data-dir " + data.string() + " --record " +
                file.string())
                .code,
            0);
  // This overload throws when the file is missing, so the test also fails here if the first run
  // left no store.
  const auto before = std::filesystem::last_write_time(data / "prefs.db");
  // The replay is pointed at the very folder the recorded run filled, and must stop with code 2
  // instead of playing into it.
  const RunResult again = run("--replay " + file.string() + " --data-dir " + data.string());
  EXPECT_EQ(again.code, 2) << again.output;
  EXPECT_NE(again.output.find("holds a progress store"), std::string::npos) << again.output;
  EXPECT_EQ(std::filesystem::last_write_time(data / "prefs.db"), before);
}

// A damaged progress file is an error the game logs at start: the report is written then,
// and again, whole, when the run ends; it replays.
TEST(ProblemReport, AWindowedRunThatLogsAnErrorKeepsItsLogAndRecording) {
  testing_support::TempDir dir;
  const auto data = dir.path() / "data";
  std::filesystem::create_directories(data);
  std::ofstream(data / "prefs.db") << "this is no database";
  // No --record is given: the recording looked for below is one the run keeps by itself.
  const RunResult live = run("--level 1 --frames 60" + kSmall + " --data-dir " + data.string(),
                             kOffscreen + " XDG_STATE_HOME=" + dir.path().string());
  ASSERT_EQ(live.code, 0) << live.output;
  // The report goes into a "fletch" folder under XDG_STATE_HOME, here the temporary folder.
  const auto kept = dir.path() / "fletch";
  EXPECT_NE(live.output.find("are kept in " + (kept / "problem.log").string()), std::string::npos)
      << live.output;
  EXPECT_NE(readText(kept / "problem.log").find("[error] Saved progress could not be read"),
            std::string::npos);
  // The count of 60 in the expected line is the --frames value of the live run, so a recording cut
  // off at the time of the error would fail.
  const RunResult again = run("--replay " + (kept / "problem.rec").string());
  EXPECT_EQ(again.code, 0) << again.output;
  EXPECT_NE(again.output.find("played all 60 recorded frames; the store matches"),
            std::string::npos)
      << again.output;
}

TEST(ProblemReport, AWindowedRunThatDiesOfAFatalSignalKeepsItsRecording) {
  testing_support::TempDir dir;
  // The game writes here and not into the pipe, so that the script can search the log while the
  // game runs. It looks up to 600 times, 0.1 seconds apart, about a minute of waiting; after that
  // the kill goes ahead even if the line never came.
  const std::string log = (dir.path() / "out.log").string();
  // Started, given time to play frames (an ad's answer comes a second and a half into the
  // level), then killed as a crash would kill it.
  const std::string script =
      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_STATE_HOME=" + dir.path().string() +
      " ASAN_OPTIONS=handle_abort=0 " + FLETCH_BIN + " --level 1" + kSmall + " --data-dir " +
      (dir.path() / "data").string() + " >" + log +
      " 2>&1 & p=$!; for i in $(seq 600); do grep -q 'Reward video Availablity' " + log +
      " && break; sleep 0.1; done; kill -ABRT $p; wait $p; "
      "echo status $?";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(script.c_str(), "r"), pclose);
  std::array<char, 256> buf{};
  // Only the shell's own words arrive here, since the game's output is redirected. Reading until
  // the end also waits for the script to finish.
  std::string out;
  while (fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  // release() gives up the pointer first, so the deleter does not close the pipe a second time.
  pclose(pipe.release());
  // A shell reports death by a signal as 128 plus its number, and SIGABRT is 6. The handle_abort=0
  // option in the script keeps AddressSanitizer, where it is built in, from handling the abort
  // itself.
  EXPECT_NE(out.find("status 134"), std::string::npos) << out << readText(log);
  const auto kept = dir.path() / "fletch";
  EXPECT_NE(readText(kept / "problem.log").find("stopped on a fatal signal"), std::string::npos);
  const auto read = engine::record::readRecording(kept / "problem.rec", "fletch " FLETCH_VERSION);
  // Fatal, because the next line reads through the recording.
  ASSERT_TRUE(read.recording) << read.error;
  EXPECT_GT(read.recording->frameCount, 0);
}
