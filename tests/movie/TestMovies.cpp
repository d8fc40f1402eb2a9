// Test movie making with the ffmpeg command line, and reading back which frame is shown.
#include "tests/movie/TestMovies.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "engine/log/Log.h"

namespace movietest {

bool makeGreyMovie(const std::filesystem::path& out, const MovieLook& look, std::string* error) {
  const auto raw = out.string() + ".rgba";
  {
    std::ofstream f(raw, std::ios::binary);
    std::vector<char> frame(std::size_t(look.width) * look.height * 4);
    for (int i = 0; i < look.frames; ++i) {
      for (std::size_t p = 0; p < frame.size(); p += 4) {
        frame[p] = frame[p + 1] = frame[p + 2] = char(levelOf(i));
        frame[p + 3] = char(255);
      }
      f.write(frame.data(), std::streamsize(frame.size()));
    }
  }
  const auto log = out.string() + ".log";
  const std::string cmd = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgba -s " +
                          std::to_string(look.width) + "x" + std::to_string(look.height) + " -r " +
                          std::to_string(look.fps) + " -i '" + raw +
                          "' -c:v libvpx-vp9 -lossless 1 -deadline realtime -cpu-used 8 '" +
                          out.string() + "' > '" + log + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::filesystem::remove(raw);
  if (rc != 0) {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (error) *error = "ffmpeg failed (" + std::to_string(rc) + "): " + text;
    return false;
  }
  return true;
}

void cutCopy(const std::filesystem::path& from, const std::filesystem::path& to,
             std::size_t bytes) {
  std::ifstream in(from, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  data.resize(std::min(bytes, data.size()));
  writeBytes(to, data);
}

std::size_t firstClusterAt(const std::filesystem::path& webm) {
  std::ifstream in(webm, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto at = data.find("\x1f\x43\xb6\x75");
  return at == std::string::npos ? 0 : at;
}

void writeBytes(const std::filesystem::path& to, const std::string& bytes) {
  std::ofstream out(to, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

int frameShown(const engine::PicturePtr& picture) {
  if (!picture || !picture->valid()) return -1;
  const std::size_t centre =
      (std::size_t(picture->height / 2) * picture->width + picture->width / 2) * 4;
  const int grey = picture->rgba[centre];
  return int(std::lround((grey - 20) / 20.0));
}

void GreyMovieSuite::SetUpTestSuite() {
  engine::log::setConsole(engine::log::Console::Off);
  dir_ = new testing_support::TempDir;
  std::string error;
  ready_ = makeGreyMovie(movie(), {}, &error);
  if (!ready_) ADD_FAILURE() << error;
}

void GreyMovieSuite::TearDownTestSuite() {
  delete dir_;
  dir_ = nullptr;
}

}  // namespace movietest
