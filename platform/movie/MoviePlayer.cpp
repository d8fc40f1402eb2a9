// The decoding worker and the main thread's choice of frame by time.
#include "platform/movie/MoviePlayer.h"

#include <algorithm>
#include <chrono>

namespace platform::movie {

// Runs a decoder on a worker thread and lets one caller thread pick pictures by time. The worker
// fills ahead_ up to a set number of frames and sleeps while it is full; frameAt takes out the
// frames that are due, which makes room and wakes it. One mutex guards the state both sides touch.
// A decoding failure clears the picture at the next frameAt, while a normal end leaves the last
// one up.
MoviePlayer::MoviePlayer(std::filesystem::path file, PlayerOptions options)
    : file_(std::move(file)), options_(std::move(options)), worker_([this] { decode(); }) {}

MoviePlayer::~MoviePlayer() {
  // Reaches a decoder busy in a read, which never looks at stop_. stop_ is for a worker asleep on
  // a full buffer, and is set under the mutex so that the wake-up cannot fall between its test and
  // its sleep.
  stopping_ = true;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void MoviePlayer::decode() {
  std::string error;
  auto decoder = MovieDecoder::open(file_, options_.limits, &error, &stopping_);
  {
    std::lock_guard lock(mutex_);
    if (!decoder) {
      state_ = State::Failed;
      error_ = error;
    } else {
      state_ = State::Playing;
      width_ = decoder->width();
      height_ = decoder->height();
      frameSeconds_ = decoder->frameSeconds();
    }
    ++news_;
  }
  wake_.notify_all();
  if (!decoder) return;

  // With zero room the wait below could pass only on stop_, and no frame would ever be decoded.
  const std::size_t room = std::max<std::size_t>(options_.bufferFrames, 1);
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || ahead_.size() < room; });
      if (stop_) return;
    }
    // Decoding runs outside the lock so the main thread never waits on FFmpeg.
    MovieFrame frame;
    const MovieDecoder::Step step = decoder->next(frame, &error);
    {
      std::lock_guard lock(mutex_);
      ++news_;
      if (step == MovieDecoder::Step::Frame) {
        ahead_.push_back(std::move(frame));
      } else {
        endOfFile_ = true;
        if (step == MovieDecoder::Step::Failed) {
          state_ = State::Failed;
          error_ = error;
        }
      }
    }
    wake_.notify_all();
    if (step != MovieDecoder::Step::Frame) return;
  }
}

bool MoviePlayer::settle(double seconds) {
  bool took = false;
  // With frames at 0, 0.04 and 0.08, asking for 0.05 takes the first two and leaves 0.04 on
  // screen. The small tolerance keeps rounding from holding back a frame that is due.
  while (!ahead_.empty() && ahead_.front().time <= seconds + 1e-9) {
    shown_ = std::move(ahead_.front().picture);
    shownTime_ = ahead_.front().time;
    ahead_.pop_front();
    took = true;
  }
  if (took) wake_.notify_all();
  if (endOfFile_ && ahead_.empty() && shown_) length_ = shownTime_ + frameSeconds_;
  if (state_ == State::Failed) return true;
  if (!ahead_.empty()) return true;  // the next frame is later than `seconds`
  return endOfFile_;
}

MoviePlayer::Shown MoviePlayer::frameAt(double seconds) {
  seconds = std::max(seconds, lastAsked_);
  lastAsked_ = seconds;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(options_.maxWaitSeconds));
  std::unique_lock lock(mutex_);
  if (starved_ && news_ != newsWhenStarved_) starved_ = false;
  while (!settle(seconds)) {
    if (starved_) break;
    if (wake_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // News may have arrived just as the time ran out, so look once more before marking the
      // decoder as starved.
      if (!settle(seconds)) {
        starved_ = true;
        newsWhenStarved_ = news_;
      }
      break;
    }
  }
  if (state_ == State::Failed) shown_.reset();
  if (state_ == State::Playing && length_ > 0 && seconds >= length_) state_ = State::Ended;
  Shown out{shown_, shown_ != lastGiven_};
  lastGiven_ = shown_;
  return out;
}

MoviePlayer::State MoviePlayer::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::string MoviePlayer::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

int MoviePlayer::width() const {
  std::lock_guard lock(mutex_);
  return width_;
}

int MoviePlayer::height() const {
  std::lock_guard lock(mutex_);
  return height_;
}

double MoviePlayer::length() const {
  std::lock_guard lock(mutex_);
  return length_;
}

std::size_t MoviePlayer::buffered() const {
  std::lock_guard lock(mutex_);
  return ahead_.size();
}

}  // namespace platform::movie
