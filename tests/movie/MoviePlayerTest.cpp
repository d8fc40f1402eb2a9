// The player against real WebM files: the frame for a game time, forward-only time, a small
// buffer, and every kind of damaged file ending as a failure the caller can see.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/log/Log.h"
#include "platform/movie/Ffmpeg.h"
#include "platform/movie/MoviePlayer.h"
#include "tests/movie/TestMovies.h"
#include "tests/support/TempDir.h"

using platform::movie::MoviePlayer;
using platform::movie::PlayerOptions;

namespace {

class MoviePlayerTest : public movietest::GreyMovieSuite {
 protected:
  // Generous: these tests check which frame shows, not how fast a loaded machine decodes.
  static PlayerOptions patient() {
    PlayerOptions o;
    o.maxWaitSeconds = 10;
    return o;
  }
};

TEST_F(MoviePlayerTest, ShowsTheFrameDueAtEachGameTimeAndUploadsOnlyChanges) {
  MoviePlayer player(movie(), patient());
  struct Case {
    double time;
    int frame;
    bool changed;
  };
  // Ten frames at 10 per second; asking past a frame skips it, asking again changes nothing.
  const Case cases[] = {{0.0, 0, true},  {0.05, 0, false}, {0.1, 1, true},   {0.12, 1, false},
                        {0.35, 3, true}, {0.71, 7, true},  {0.999, 9, true}, {5.0, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const auto shown = player.frameAt(c.time);
    EXPECT_EQ(movietest::frameShown(shown.picture), c.frame);
    EXPECT_EQ(shown.changed, c.changed);
  }
  EXPECT_EQ(player.state(), MoviePlayer::State::Ended);
  EXPECT_NEAR(player.length(), 1.0, 1e-6);
  EXPECT_EQ(player.width(), 64);
  EXPECT_EQ(player.height(), 48);
}

TEST_F(MoviePlayerTest, PlaysOnlyForwardAndEndsAfterTheLastFrameHadItsTime) {
  MoviePlayer player(movie(), patient());
  EXPECT_EQ(movietest::frameShown(player.frameAt(0.5).picture), 5);
  const auto back = player.frameAt(0.2);
  EXPECT_EQ(movietest::frameShown(back.picture), 5);
  EXPECT_FALSE(back.changed);
  player.frameAt(0.95);
  EXPECT_EQ(player.state(), MoviePlayer::State::Playing);  // the last frame is still on its time
  player.frameAt(1.0);
  EXPECT_EQ(player.state(), MoviePlayer::State::Ended);
  EXPECT_EQ(movietest::frameShown(player.frameAt(2.0).picture), 9);  // and stays up
}

TEST_F(MoviePlayerTest, DecodesOnlyAFewFramesAheadOfTheOneShown) {
  PlayerOptions options = patient();
  options.bufferFrames = 2;
  MoviePlayer player(movie(), options);
  player.frameAt(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(player.buffered(), 2u);
  EXPECT_EQ(movietest::frameShown(player.frameAt(0.6).picture), 6);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LE(player.buffered(), 2u);
}

TEST_F(MoviePlayerTest, LargePicturesAreScaledDownToTheLimit) {
  PlayerOptions options = patient();
  options.limits = {32, 32};
  MoviePlayer player(movie(), options);
  const auto shown = player.frameAt(0);
  ASSERT_TRUE(shown.picture);
  EXPECT_EQ(shown.picture->width, 32);
  EXPECT_EQ(shown.picture->height, 24);
  EXPECT_EQ(movietest::frameShown(shown.picture), 0);
}

TEST_F(MoviePlayerTest, DamagedFilesFailAndShowNothing) {
  const auto size = std::filesystem::file_size(movie());
  movietest::cutCopy(movie(), file("cut-in-header.webm"), 200);
  // The header and the start of the first block: it opens, holds no frame, and the demuxer
  // calls that a normal end.
  movietest::cutCopy(movie(), file("header-only.webm"), movietest::firstClusterAt(movie()) + 12);
  movietest::cutCopy(movie(), file("half.webm"), size / 2);
  movietest::writeBytes(file("empty.webm"), "");
  movietest::writeBytes(file("garbage.webm"), std::string(4096, '\x5a'));
  struct Case {
    const char* name;
    const char* why;
  };
  const Case cases[] = {
      {"missing.webm", "no such movie file"}, {"empty.webm", "cannot be opened"},
      {"garbage.webm", "cannot be opened"},   {"cut-in-header.webm", "cannot be opened"},
      {"header-only.webm", "no frame"},       {"half.webm", "cut short"}};
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    MoviePlayer player(file(name), patient());
    MoviePlayer::Shown last;
    for (double t = 0; t <= 2.0; t += 0.05) last = player.frameAt(t);
    EXPECT_EQ(player.state(), MoviePlayer::State::Failed);
    EXPECT_NE(player.error().find(why), std::string::npos) << player.error();
    EXPECT_FALSE(last.picture);
  }
}

// A picture past 4K would have the decoder hold gigabytes of reference pictures.
TEST_F(MoviePlayerTest, APictureLargerThan4KIsRefusedBeforeItIsDecoded) {
  const auto big = file("big.webm");
  const std::string cmd =
      "ffmpeg -nostdin -v error -y -f lavfi -i color=c=gray:s=4096x2304:r=10 "
      "-frames:v 1 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 '" +
      big.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  MoviePlayer player(big, patient());
  EXPECT_FALSE(player.frameAt(0).picture);
  EXPECT_EQ(player.state(), MoviePlayer::State::Failed);
  EXPECT_NE(player.error().find("4096x2304 is larger than the 3840x2160 a movie may have"),
            std::string::npos)
      << player.error();
}

TEST_F(MoviePlayerTest, ACutFileShowsWhatItHasBeforeItFails) {
  movietest::cutCopy(movie(), file("most.webm"), std::filesystem::file_size(movie()) * 7 / 10);
  MoviePlayer player(file("most.webm"), patient());
  EXPECT_EQ(movietest::frameShown(player.frameAt(0.1).picture), 1);
  EXPECT_NE(player.state(), MoviePlayer::State::Failed);
  const auto end = player.frameAt(2.0);
  EXPECT_TRUE(player.failed());
  EXPECT_NE(player.error().find("cut short"), std::string::npos) << player.error();
  EXPECT_TRUE(end.changed);  // the caller learns to clear its picture
}

TEST_F(MoviePlayerTest, LeavingWhileDecodingStopsTheWorker) {
  for (int i = 0; i < 5; ++i) {
    PlayerOptions options;
    options.bufferFrames = 1;
    MoviePlayer player(movie(), options);  // destroyed with the worker waiting or decoding
  }
  SUCCEED();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Where a movie belongs, things that are no movie file: none may hold the game up. The bound
// is a hang check, far above the few milliseconds each takes.
TEST_F(MoviePlayerTest, PipesDevicesHugeFilesAndPlaylistsFailAtOnce) {
  ASSERT_EQ(::mkfifo(file("pipe.webm").c_str(), 0600), 0);
  std::filesystem::create_symlink(file("pipe.webm"), file("to-pipe.webm"));
  std::filesystem::create_symlink("/dev/zero", file("to-zero.webm"));
  std::filesystem::create_symlink(file("loop-b.webm"), file("loop-a.webm"));
  std::filesystem::create_symlink(file("loop-a.webm"), file("loop-b.webm"));
  // The real movie with 20 GiB of nothing after it (sparse: no disk is used).
  std::filesystem::copy_file(movie(), file("padded.webm"));
  std::filesystem::resize_file(file("padded.webm"), 20ull << 30);
  ASSERT_EQ(::mkfifo(file("segment.ts").c_str(), 0600), 0);
  movietest::writeBytes(file("list.m3u8"),
                        "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nsegment.ts\n"
                        "#EXT-X-ENDLIST\n");
  struct Case {
    std::filesystem::path file;
    const char* why;
  };
  const Case cases[] = {{file("pipe.webm"), "is a named pipe"},
                        {file("to-pipe.webm"), "is a named pipe"},
                        {"/dev/zero", "is a device"},
                        {file("to-zero.webm"), "is a device"},
                        {file("loop-a.webm"), "cannot be opened"},
                        {file("padded.webm"), "over the limit of 268435456 bytes"},
                        {file("list.m3u8"), "cannot be opened as a movie"},
                        {dir(), "is a directory"}};
  for (const auto& [path, why] : cases) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    MoviePlayer player(path, patient());
    const auto shown = player.frameAt(0);
    EXPECT_EQ(player.state(), MoviePlayer::State::Failed);
    EXPECT_NE(player.error().find(why), std::string::npos) << player.error();
    EXPECT_FALSE(shown.picture);
    EXPECT_LT(secondsSince(start), 1.0);
  }
}

// A file that holds mostly nothing: the decoder may take long over it,
// but the game does not wait on it frame after frame, and leaving the movie stops it at its
// next read.
TEST_F(MoviePlayerTest, AMovieThatIsSlowToReadCostsOneLateFrameAndStopsAtOnce) {
  const auto padded = file("slow.webm");
  movietest::cutCopy(movie(), padded, movietest::firstClusterAt(movie()) + 12);
  // Sparse, so it costs no disk; the limit is raised so the decoder spends seconds on it.
  std::filesystem::resize_file(padded, 2ull << 30);
  std::chrono::steady_clock::time_point start;
  {
    PlayerOptions options;
    options.limits.maxFileBytes = 4ull << 30;
    options.maxWaitSeconds = 0.25;
    MoviePlayer player(padded, options);
    start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 20; ++frame) player.frameAt(frame / 60.0);
    // Waiting every frame would be 5 s; at most one wait for the opening, one for the frame.
    EXPECT_LT(secondsSince(start), 1.5);
    start = std::chrono::steady_clock::now();
  }
  EXPECT_LT(secondsSince(start), 1.0);
}

}  // namespace

namespace {

bool mapped(const char* library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

// FFmpeg's libraries are in memory only while a movie is open: the levels between movies do
// not carry them.
TEST_F(MoviePlayerTest, FfmpegIsLoadedOnlyWhileAMovieIsOpen) {
  EXPECT_FALSE(platform::movie::ffmpegOpen());
  EXPECT_FALSE(mapped("libavcodec.so"));
  {
    MoviePlayer player(movie(), patient());
    EXPECT_EQ(movietest::frameShown(player.frameAt(0.0).picture), 0);
    EXPECT_TRUE(platform::movie::ffmpegOpen());
    EXPECT_TRUE(mapped("libavcodec.so"));
  }
  EXPECT_FALSE(platform::movie::ffmpegOpen());
  EXPECT_FALSE(mapped("libavcodec.so")) << "closed with the last movie";
  MoviePlayer again(movie(), patient());
  EXPECT_EQ(movietest::frameShown(again.frameAt(0.35).picture), 3) << "and opened again";
}

}  // namespace
