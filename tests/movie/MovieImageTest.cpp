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
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "tests/movie/TestMovies.h"
#include "tests/support/TempDir.h"

using platform::movie::MovieImage;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class MovieImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::log::setConsole(engine::log::Console::Off);
    dir_ = new testing_support::TempDir;
    std::string error;
    ready_ = movietest::makeGreyMovie(dir_->path() / "grey.webm", {}, &error);
    if (!ready_) ADD_FAILURE() << error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "no test movie";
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
    m->play((dir_->path() / "grey.webm").string());
    return m;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world_.step(kFrame);
  }

  static inline testing_support::TempDir* dir_ = nullptr;
  static inline bool ready_ = false;
  engine::World world_;
  engine::SceneObject* canvas_ = nullptr;
};

TEST_F(MovieImageTest, FramesFollowScaledGameTime) {
  MovieImage* m = movieElement();
  frames(1);
  EXPECT_EQ(movietest::frameShown(m->picture()), 0);
  frames(33);  // 0.55 s
  EXPECT_EQ(movietest::frameShown(m->picture()), 5);
  world_.setTimeScale(0);
  frames(60);
  EXPECT_EQ(movietest::frameShown(m->picture()), 5);
  world_.setTimeScale(1);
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
  movietest::writeBytes(dir_->path() / "broken.webm", std::string(1000, '\x01'));
  for (const std::string& name :
       {std::string("no-such-movie.webm"), (dir_->path() / "broken.webm").string()}) {
    SCOPED_TRACE(name);
    engine::log::Capture log;
    auto* o = world_.createObject("Intro", canvas_);
    auto* m = o->addComponent<MovieImage>();
    m->play(name);
    frames(120);
    EXPECT_TRUE(m->failed());
    EXPECT_FALSE(m->picture());
    EXPECT_EQ(m->color, glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(log.count("black is shown instead"), 1) << log.dump();
    o->destroy();
    frames(1);
  }
}

TEST_F(MovieImageTest, DrawnFullScreenOnBlackKeepingItsShape) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  platform::WindowOptions wo;
  wo.width = 640;
  wo.height = 360;
  wo.vsync = false;
  wo.msaaSamples = 0;
  std::string error;
  auto window = platform::Window::create(wo, &error);
  if (!window) GTEST_SKIP() << "no GL context here: " << error;
  auto renderer = platform::Renderer::create(*window, {}, &error);
  ASSERT_TRUE(renderer) << error;
  auto& ui = world_.system<engine::ui::UiSystem>();
  ui.setScreenSize({640, 360});

  movieElement();
  engine::render::MeshLibrary meshes;
  auto drawn = [&] {
    engine::render::FrameData frame;
    ui.appendDraws(frame.ui);
    renderer->draw(frame, meshes);
    return renderer->readPixels();
  };
  auto grey = [](const engine::Picture& img, int x, int y) {
    return int(img.rgba[(std::size_t(y) * img.width + x) * 4 + 1]);
  };
  frames(1 + 45);  // 0.75 s
  engine::Picture shot = drawn();
  // A 4:3 movie on a 16:9 screen: 480 pixels wide in the middle, black bars at the sides.
  EXPECT_NEAR(grey(shot, 320, 180), movietest::levelOf(7), 4);
  EXPECT_NEAR(grey(shot, 100, 180), movietest::levelOf(7), 4);
  EXPECT_EQ(grey(shot, 70, 180), 0);
  EXPECT_EQ(grey(shot, 570, 180), 0);
  const long uploadsBefore = renderer->stats().textureUploads;
  drawn();
  EXPECT_EQ(renderer->stats().textureUploads, uploadsBefore);  // same frame, no new upload
  frames(6);
  shot = drawn();
  EXPECT_NEAR(grey(shot, 320, 180), movietest::levelOf(8), 4);
  EXPECT_EQ(renderer->stats().textureUploads, uploadsBefore + 1);
}

}  // namespace
