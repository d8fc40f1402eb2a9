// ffmpeg as a child process with its standard input on a pipe.
#include "tools/moviegen/Encoder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

// Turns a run of raw RGBA pictures into a VP9 movie by piping them to an ffmpeg child process. The
// calls go start, then write once per frame in order, then finish, and they share the pipe's write
// end and the child's pid. ffmpeg writes to a partial file, which takes the final name only when
// finish sees a clean exit. An encoder destroyed before finish stops the child and deletes the
// partial file.
extern char** environ;

namespace moviegen {

// On failure it returns false with the reason in *error, which must not be null. The settings are
// kept because write checks each frame against them.
bool Encoder::start(const std::filesystem::path& out, const EncodeSettings& settings,
                    std::string* error) {
  settings_ = settings;
  out_ = out;
  partial_ = out;
  // The name still ends in .webm because ffmpeg picks the container from the extension. Being in
  // the same directory, the file can later be renamed without copying.
  partial_ += ".part.webm";
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  const std::string size = std::to_string(settings.width) + "x" + std::to_string(settings.height);
  const std::string rate = std::to_string(settings.fps);
  const std::string bitrate = std::to_string(settings.kilobitsPerSecond) + "k";
  // Realtime speed settings: the build makes these on every clean build, quality is ample.
  std::vector<std::string> args = {"ffmpeg",
                                   "-nostdin",
                                   "-v",
                                   "error",
                                   "-y",
                                   "-f",
                                   "rawvideo",
                                   "-pix_fmt",
                                   "rgba",
                                   "-s",
                                   size,
                                   "-r",
                                   rate,
                                   "-i",
                                   "pipe:0",
                                   "-an",
                                   "-c:v",
                                   "libvpx-vp9",
                                   "-b:v",
                                   bitrate,
                                   "-pix_fmt",
                                   "yuv420p",
                                   "-deadline",
                                   "realtime",
                                   "-cpu-used",
                                   "8",
                                   "-row-mt",
                                   "0",
                                   "-threads",
                                   "1",
                                   partial_.string()};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until the spawn is done.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  // If the child kept the write end, its own input would never reach end of file and ffmpeg would
  // wait for ever.
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    *error = std::string("cannot start ffmpeg: ") + std::strerror(rc) +
             " (scripts/install-deps installs it)";
    return false;
  }
  pid_ = pid;
  pipe_ = fds[1];
  return true;
}

bool Encoder::write(const engine::Picture& frame, std::string* error) {
  // Raw video has no frame headers: ffmpeg cuts the stream by the size given at start, so one
  // frame of another size would shift all that follow.
  if (frame.width != settings_.width || frame.height != settings_.height || !frame.valid()) {
    *error = "frame size does not match the movie";
    return false;
  }
  const std::uint8_t* p = frame.rgba.data();
  std::size_t left = frame.rgba.size();
  while (left > 0) {
    // A pipe may take only part of a frame: 1280x720 is 3,686,400 bytes. The call blocks while the
    // pipe is full, which holds the caller to ffmpeg's pace.
    const ssize_t n = ::write(pipe_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::string("ffmpeg stopped taking frames: ") + std::strerror(errno);
      return false;
    }
    p += n;
    left -= std::size_t(n);
  }
  return true;
}

bool Encoder::finish(std::string* error) {
  // Closing comes before waiting, since end of file is what tells ffmpeg to complete the movie.
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
  int status = 0;
  if (pid_ > 0) {
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  // Death by a signal counts as failure too. The message shows the raw wait status, so exit code 1
  // reads as 256 on Linux.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "ffmpeg failed (status " + std::to_string(status) + ")";
    std::filesystem::remove(partial_);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(partial_, out_, ec);
  if (ec) {
    *error = "cannot move the movie into place: " + ec.message();
    return false;
  }
  return true;
}

// After finish both members are -1 and nothing happens here. Otherwise the child is stopped and
// waited for, so that no zombie stays and nothing is writing the partial file when it is removed.
Encoder::~Encoder() {
  if (pipe_ >= 0) close(pipe_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::filesystem::remove(partial_);
  }
}

}  // namespace moviegen
