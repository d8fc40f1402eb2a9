// Plays one movie: a worker thread decodes a few frames ahead into a small buffer, and the main
// thread asks for the picture at a game time. Frames follow game time, never the wall clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/render/Picture.h"
#include "platform/movie/MovieDecoder.h"

namespace platform::movie {

struct PlayerOptions {
  DecodeLimits limits;
  // Decoded frames held ahead of the one on screen: memory stays at a few pictures.
  std::size_t bufferFrames = 4;
  // How long the main thread may wait for the decoder to reach the asked time. The decoder is
  // normally far ahead, so this only matters on a starved machine; past it the newest frame
  // there is stays up, so a frame is never held up for long. After one such wait the player
  // waits no more until the decoder has delivered again: a decoder stuck for good costs the
  // game one late frame, not every frame.
  double maxWaitSeconds = 0.25;
};

// The buffer is not a result queue: the main thread picks frames by game time, so it pulls
// them; a pushed delivery could not skip frames or hold one.
class MoviePlayer {
 public:
  // Ended: the last frame has had its time on screen (and stays up).
  enum class State { Opening, Playing, Ended, Failed };

  // Starts decoding at once. Never fails here: a bad file shows up as State::Failed.
  explicit MoviePlayer(std::filesystem::path file, PlayerOptions options = {});
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  struct Shown {
    engine::PicturePtr picture;  // null before the first frame and once the movie has failed
    bool changed = false;        // differs from what the last call gave: upload it
  };
  // Main thread. The picture to show `seconds` after the movie began (times before the last
  // call's are treated as that time: a movie only plays forward).
  Shown frameAt(double seconds);

  State state() const;
  bool failed() const { return state() == State::Failed; }
  // Why it failed (for the caller's warning); empty otherwise.
  std::string error() const;
  // Picture size once known (after the file opened), else 0x0.
  int width() const;
  int height() const;
  // Time at which the last frame stops showing; 0 until the decoder has reached the end.
  double length() const;
  // Frames decoded and waiting (never more than PlayerOptions::bufferFrames).
  std::size_t buffered() const;
  const std::filesystem::path& file() const { return file_; }

 private:
  void decode();
  // Takes every buffered frame due by `seconds`; true once nothing more can arrive for it.
  bool settle(double seconds);

  const std::filesystem::path file_;
  const PlayerOptions options_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // both ways: room in the buffer, a frame or the end arrived
  std::deque<MovieFrame> ahead_;
  State state_ = State::Opening;
  bool endOfFile_ = false;
  bool stop_ = false;
  unsigned long news_ = 0;  // counts what the worker handed over: frames, the open, the end
  // Seen by FFmpeg's reads and its interrupt check, so a decoder busy inside a call stops too.
  std::atomic<bool> stopping_{false};
  std::string error_;
  int width_ = 0;
  int height_ = 0;
  double length_ = 0;
  double frameSeconds_ = 0;

  // Main thread only (settle runs under the lock, but only the main thread calls it).
  engine::PicturePtr shown_;
  engine::PicturePtr lastGiven_;
  double shownTime_ = 0;
  double lastAsked_ = 0;
  bool starved_ = false;  // a wait ran out, and the worker has handed over nothing since
  unsigned long newsWhenStarved_ = 0;

  std::thread worker_;  // last: it starts once everything above exists
};

}  // namespace platform::movie
