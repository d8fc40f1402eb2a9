// The movie element in a world: frames on game (or real) time, the failure path, and the
// picture drawn full screen on black through the real renderer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Register.h"
#include "engine/ui/UiSystem.h"
#include "platform/movie/MovieImage.h"
#include "platform/movie/Register.h"
#include "tests/movie/TestMovies.h"
#include "tests/support/OffscreenUi.h"
#include "tests/support/TempDir.h"

using platform::movie::MovieImage;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class MovieImageTest : public movietest::GreyMovieSuite {
 protected:
  void SetUp() override {
    GreyMovieSuite::SetUp();
    // The classes are registered before any object or component is made from them.
    engine::ui::registerUiClasses();
    platform::movie::registerMovieClasses();
    canvas_ = world_.createObject("Canvas");
    canvas_->addComponent<engine::ui::Canvas>();
  }
  MovieImage* movieElement(bool unscaled = false) {
    auto* o = world_.createObject("Intro", canvas_);
    auto* m = o->addComponent<MovieImage>();
    m->options.maxWaitSeconds = 10;
    m->unscaledTime = unscaled;
    // Played last, once the wait limit and the clock to follow are set.
    m->play(movie().string());
    return m;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world_.step(kFrame);
  }

  engine::World world_;
  engine::SceneObject* canvas_ = nullptr;
};

TEST_F(MovieImageTest, FramesFollowScaledGameTime) {
  MovieImage* m = movieElement();
  frames(1);
  EXPECT_EQ(movietest::frameShown(m->picture()), 0);
  // The first frame showed time 0, so 33 more reach 0.55 s. At ten pictures a second that is the
  // middle of picture 5, where a frame of rounding either way changes nothing.
  frames(33);  // 0.55 s
  EXPECT_EQ(movietest::frameShown(m->picture()), 5);
  world_.setTimeScale(0);
  frames(60);
  EXPECT_EQ(movietest::frameShown(m->picture()), 5);
  world_.setTimeScale(1);
  // Game time goes on from 0.55 s to 1.55 s, past the movie's one second, so the last picture
  // stays up and the movie has ended.
  frames(60);
  EXPECT_EQ(movietest::frameShown(m->picture()), 9);
  EXPECT_TRUE(m->ended());
  EXPECT_FALSE(m->failed());
}

TEST_F(MovieImageTest, AnUnscaledMoviePlaysOverAFrozenGame) {
  world_.setTimeScale(0);
  MovieImage* m = movieElement(true);
  frames(34);
  EXPECT_EQ(movietest::frameShown(m->picture()), 5);
}

TEST_F(MovieImageTest, AMissingOrBrokenMovieWarnsOnceAndStaysBlack) {
  movietest::writeBytes(file("broken.webm"), std::string(1000, '\x01'));
  for (const std::string& name :
       {std::string("no-such-movie.webm"), file("broken.webm").string()}) {
    SCOPED_TRACE(name);
    // A new capture for each name, so the count of one warning is per movie. The 120 frames show
    // that the warning is not repeated every frame.
    engine::log::Capture log;
    auto* o = world_.createObject("Intro", canvas_);
    auto* m = o->addComponent<MovieImage>();
    m->play(name);
    frames(120);
    EXPECT_TRUE(m->failed());
    EXPECT_FALSE(m->picture());
    EXPECT_EQ(m->color, glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(log.count("black is shown instead"), 1) << log.dump();
    // Removes the failed element before the next name is tried; the extra frame lets the removal
    // take effect.
    o->destroy();
    frames(1);
  }
}

TEST_F(MovieImageTest, DrawnFullScreenOnBlackKeepingItsShape) {
  testing_support::OffscreenUi gl(640, 360);
  if (!gl.ok()) GTEST_SKIP() << "no GL here: " << gl.error;
  auto& ui = world_.system<engine::ui::UiSystem>();
  // Matches the size of the offscreen target, so the pixel positions below are screen positions.
  ui.setScreenSize({640, 360});
  auto& renderer = gl.renderer();

  movieElement();
  auto drawn = [&] { return gl.draw(ui); };
  auto grey = [](const engine::Picture& img, int x, int y) {
    // Reads the green channel; in a grey picture any colour channel would do.
    return int(img.rgba[(std::size_t(y) * img.width + x) * 4 + 1]);
  };
  frames(1 + 45);  // 0.75 s
  engine::Picture shot = drawn();
  // A 4:3 movie on a 16:9 screen: 480 pixels wide in the middle, black bars at the sides.
  EXPECT_NEAR(grey(shot, 320, 180), movietest::levelOf(7), 4);
  // The bars are (640 - 480) / 2 = 80 pixels wide, so the movie covers x from 80 to 560: 100 is
  // inside it, 70 and 570 are in the bars. The movie's pixels get a tolerance of 4, while the bars
  // must be exactly black.
  EXPECT_NEAR(grey(shot, 100, 180), movietest::levelOf(7), 4);
  EXPECT_EQ(grey(shot, 70, 180), 0);
  EXPECT_EQ(grey(shot, 570, 180), 0);
  const long uploadsBefore = renderer.stats().textureUploads;
  drawn();
  EXPECT_EQ(renderer.stats().textureUploads, uploadsBefore);  // same frame, no new upload
  // Six frames add 0.1 s, from 0.75 to 0.85, which moves on by exactly one picture and so costs
  // one upload.
  frames(6);
  shot = drawn();
  EXPECT_NEAR(grey(shot, 320, 180), movietest::levelOf(8), 4);
  EXPECT_EQ(renderer.stats().textureUploads, uploadsBefore + 1);
}

}  // namespace
