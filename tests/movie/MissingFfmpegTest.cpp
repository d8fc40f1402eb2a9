// A machine where FFmpeg cannot be loaded: the game runs on without its movies.
#include <gtest/gtest.h>

#include "tests/support/RunFletch.h"
#include "tests/support/ShellQuote.h"
#include "tests/support/TempDir.h"

namespace {

// The intro is black for its usual time, the log says why, and the game goes on to the next
// scene.
TEST(MissingFfmpeg, TheIntroIsBlackWithAWarningAndTheGameGoesOn) {
  testing_support::TempDir dir;
  const auto r = testing_support::runFletch(
      FLETCH_BIN, "--headless --scene intro --frames 200 --stats --data-dir " + dir.path().string(),
      "LD_LIBRARY_PATH=" + testing_support::shellQuote(FLETCH_NO_FFMPEG_DIR));
  EXPECT_EQ(r.code, 0) << r.output;
  for (const char* says :
       {"[warning] movie \"movies/intro.webm\": FFmpeg cannot be loaded (libfletch-absent.so",
        "; black is shown instead", "opened scene \"loading\""})
    EXPECT_NE(r.output.find(says), std::string::npos) << says << " missing in\n" << r.output;
  EXPECT_NE(r.output.find("  intro                         180 "), std::string::npos) << r.output;
}

}  // namespace
