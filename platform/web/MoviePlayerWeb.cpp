// Movies in the browser build: there is no decoder here (the desktop's is FFmpeg on a worker
// thread), so every movie fails at once with a reason, and the scene goes on without it as it
// does for a missing file.
#include "platform/movie/MoviePlayer.h"

namespace platform::movie {

MoviePlayer::MoviePlayer(std::filesystem::path file, PlayerOptions options)
    : file_(std::move(file)), options_(std::move(options)) {
  state_ = State::Failed;
  error_ = "movies do not play in the browser build";
}

MoviePlayer::~MoviePlayer() = default;

MoviePlayer::Shown MoviePlayer::frameAt(double) {
  return {};
}

MoviePlayer::State MoviePlayer::state() const {
  return state_;
}
std::string MoviePlayer::error() const {
  return error_;
}
int MoviePlayer::width() const {
  return 0;
}
int MoviePlayer::height() const {
  return 0;
}
double MoviePlayer::length() const {
  return 0;
}
std::size_t MoviePlayer::buffered() const {
  return 0;
}

}  // namespace platform::movie
