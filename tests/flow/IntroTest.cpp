// The intro movie: real decoded frames on screen, and a broken file that leaves black for the
// same 3 s and still leads on to the menu.
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/movie/MovieImage.h"
#include "platform/settings/Settings.h"
#include "tests/flow/FlowFixture.h"
#include "tests/support/ShellQuote.h"
#include "tests/support/TempDir.h"

namespace flow_test {
namespace {

// Owns its pixels as tightly packed 8-bit RGB rows; a default Shot holds null, so px must be
// checked before at() is called.
struct Shot {
  int w = 0, h = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
  // Has no bounds check. In a 1280-wide shot, (320, 160) starts at byte (160 * 1280 + 320) * 3 =
  // 615360.
  std::array<int, 3> at(int x, int y) const {
    const unsigned char* p = px.get() + (y * w + x) * 3;
    return {p[0], p[1], p[2]};
  }
};

// Runs the game binary as a child process; the frame count in the file name keeps two shots in one
// directory apart.
Shot screenshot(const std::filesystem::path& dir, int frames) {
  const auto png = dir / ("intro-" + std::to_string(frames) + ".png");
  const std::string cmd = "SDL_VIDEODRIVER=offscreen " +
                          testing_support::lsanSystemSuppressions(FLETCH_TEST_SOURCE_DIR) + " " +
                          testing_support::shellQuote(FLETCH_BIN) + " --scene intro --frames " +
                          std::to_string(frames) + " --screenshot " + png.string() +
                          " --data-dir " + dir.string() + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  Shot s;
  int n = 0;
  // The final 3 forces RGB whatever the PNG stores, which at() relies on; a failed load leaves px
  // null.
  s.px.reset(stbi_load(png.c_str(), &s.w, &s.h, &n, 3));
  return s;
}

// Sum of channel differences over a grid of points in the middle of the screen.
int difference(const Shot& a, const Shot& b) {
  int d = 0;
  // 10 rows by 16 columns by 3 channels give 480 samples, so a sum of 2000 is a mean difference of
  // about 4 per channel.
  for (int y = 160; y < 560; y += 40)
    for (int x = 320; x < 960; x += 40)
      for (int c = 0; c < 3; ++c) d += std::abs(a.at(x, y)[c] - b.at(x, y)[c]);
  return d;
}

TEST(Intro, TheMovieShowsDecodedFramesThatMove) {
  testing_support::TempDir dir;
  const Shot first = screenshot(dir.path(), 3);
  const Shot mid = screenshot(dir.path(), 90);
  ASSERT_TRUE(first.px && mid.px);
  Shot black;
  black.w = mid.w;
  black.h = mid.h;
  // calloc gives all-zero, hence black, pixels that stb's default free-based deleter can release.
  black.px.reset(static_cast<unsigned char*>(std::calloc(mid.w * mid.h * 3, 1)));
  EXPECT_GT(difference(mid, black), 2000) << "mid-movie is black";
  EXPECT_GT(difference(mid, first), 2000) << "the movie does not move";
}

TEST_F(Flow, ABrokenMovieIsBlackForTheSameTimeWithAWarningAndTheMenuFollows) {
  testing_support::TempDir dir;
  const auto broken = dir.path() / "broken.webm";
  // The temporary stream closes at the end of this statement, so the bytes are written before the
  // game opens the file.
  std::ofstream(broken) << std::string(4096, 'x');
  std::string error;
  auto settings = platform::Settings::parse("{\"movie\": {\"intro\": \"" + broken.string() + "\"}}",
                                            "test settings", error);
  ASSERT_TRUE(settings) << error;
  platform::ScopedSettings installed(std::move(*settings));

  ASSERT_TRUE(game.open("intro"));
  int frames = 0;
  // The cap ends the loop if the intro never leaves; frames is then 400 and the count check below
  // fails.
  while (scene() == "intro" && frames < 400) {
    if (frames == 60) {
      auto* movie = game.component<platform::movie::MovieImage>("/Canvas/Movie");
      ASSERT_NE(movie, nullptr);
      EXPECT_TRUE(movie->failed());
      EXPECT_EQ(movie->picture(), nullptr);
      EXPECT_EQ(movie->color, glm::vec4(0, 0, 0, 1));
    }
    game.step();
    ++frames;
  }
  // 3 s at 60 frames a second is 180 steps, plus one; 180 to 182 pass.
  EXPECT_NEAR(frames, 181, 1);
  EXPECT_TRUE(game.log().contains(engine::log::Level::Warning, "broken.webm")) << game.log().dump();
  EXPECT_TRUE(reach("Menu", 200));
}

}  // namespace
}  // namespace flow_test
