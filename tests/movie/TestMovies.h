// Small movies made for the tests with the ffmpeg command line: frame i is one flat grey whose
// level says i, so a test can tell which frame is on screen. Broken copies are cut from them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/Picture.h"
#include "tests/support/TempDir.h"

namespace movietest {

// Grey level of frame i.
inline int levelOf(int frame) {
  return 20 + frame * 20;
}

struct MovieLook {
  int frames = 10;
  int fps = 10;
  int width = 64;
  int height = 48;
};

// Writes the movie (VP9 in WebM) to `out`; false with ffmpeg's output in `error`.
bool makeGreyMovie(const std::filesystem::path& out, const MovieLook& look, std::string* error);
// Copies the first `bytes` of `from` to `to`.
void cutCopy(const std::filesystem::path& from, const std::filesystem::path& to, std::size_t bytes);
// Where the first block of frames starts in a WebM file: everything before it is the header.
std::size_t firstClusterAt(const std::filesystem::path& webm);
void writeBytes(const std::filesystem::path& to, const std::string& bytes);

// Which frame a picture shows (nearest grey level), or -1 for none.
int frameShown(const engine::PicturePtr& picture);

// Tests sharing one grey movie (the default MovieLook), made once per suite in a temp dir.
class GreyMovieSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "no test movie";
  }
  static std::filesystem::path movie() { return dir_->path() / "grey.webm"; }
  static std::filesystem::path file(const char* name) { return dir_->path() / name; }
  static std::filesystem::path dir() { return dir_->path(); }

 private:
  static inline testing_support::TempDir* dir_ = nullptr;
  static inline bool ready_ = false;
};

}  // namespace movietest
