// The movies the build renders (intro and sample ads) play to their full length and move.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/log/Log.h"
#include "platform/movie/MovieFiles.h"
#include "platform/movie/MoviePlayer.h"

namespace {

// Mean absolute difference per channel value, alpha included, from 0 to 255. Missing pictures or
// different sizes count as the full 255. If all three colours shift by 4 and alpha stays, the
// result is 3.
double difference(const engine::PicturePtr& a, const engine::PicturePtr& b) {
  if (!a || !b || a->rgba.size() != b->rgba.size()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a->rgba.size(); ++i) sum += std::abs(a->rgba[i] - b->rgba[i]);
  return sum / double(a->rgba.size());
}

// Mean of red and green only, two values per pixel: a pixel with red 80 and green 40 gives 60.
// Blue adds nothing. The picture must not be null, so callers check it first.
double brightness(const engine::PicturePtr& p) {
  double sum = 0;
  for (std::size_t i = 0; i < p->rgba.size(); i += 4) sum += p->rgba[i] + p->rgba[i + 1];
  return sum / double(p->rgba.size() / 2);
}

TEST(GeneratedMovies, EachPlaysItsFullLengthAndChangesAsItGoes) {
  engine::log::setConsole(engine::log::Console::Off);
  const struct {
    const char* name;
    double seconds;
  } movies[] = {{"movies/intro.webm", 3.0},
                {"movies/ad-a.webm", 5.0},
                {"movies/ad-b.webm", 5.0},
                {"movies/ad-c.webm", 5.0}};
  for (const auto& m : movies) {
    SCOPED_TRACE(m.name);
    const auto path = platform::movie::findMovie(m.name);
    ASSERT_TRUE(path) << "not made by the build";
    platform::movie::PlayerOptions options;
    options.maxWaitSeconds = 10;
    platform::movie::MoviePlayer player(*path, options);
    const auto first = player.frameAt(0).picture;
    ASSERT_TRUE(first) << player.error();
    // The player only goes forward, so the times are asked for in rising order: for a 3 s movie 0,
    // then 1.8, then 3.1, just past the end so that the last frame's time is over.
    const auto middle = player.frameAt(m.seconds * 0.6).picture;
    ASSERT_TRUE(middle) << player.error();
    EXPECT_GT(brightness(middle), 40.0);        // not black
    EXPECT_GT(difference(first, middle), 1.0);  // a still would give about 0
    player.frameAt(m.seconds + 0.1);
    EXPECT_EQ(player.state(), platform::movie::MoviePlayer::State::Ended) << player.error();
    EXPECT_NEAR(player.length(), m.seconds, 0.1);
  }
}

}  // namespace
