// One movie file decoded in order into RGBA pictures with their times, on whatever thread
// calls it. No audio: our movies are silent, and an audio stream in a file is ignored.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/Picture.h"

namespace platform::movie {

struct DecodeLimits {
  // Pictures are scaled down (aspect kept) to fit; larger movies cost memory for nothing.
  int maxWidth = 1280;
  int maxHeight = 720;
  // Far above a few minutes of 720p; a file padded out to gigabytes is refused before it is read.
  std::uint64_t maxFileBytes = 256ull << 20;
};

struct MovieFrame {
  double time = 0;  // seconds from the movie's first frame
  engine::PicturePtr picture;
};

class MovieDecoder {
 public:
  // Null with the reason in `error` for a missing, unreadable or undecodable file. Only the one
  // regular file is read (no playlists, nothing it names). Once `stop` turns true, open and
  // next give up at their next read (error "stopped"); it must outlive the decoder.
  static std::unique_ptr<MovieDecoder> open(const std::filesystem::path& file,
                                            const DecodeLimits& limits, std::string* error,
                                            const std::atomic<bool>* stop = nullptr);
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  enum class Step { Frame, End, Failed };
  // The next frame in display order. End once every frame was given; Failed (reason in
  // `error`) on a read error, a file that ends well before its stated length, or a file with
  // no frame at all: those are broken files even though the demuxer reports a normal end.
  Step next(MovieFrame& out, std::string* error);

  // Size of the pictures handed out.
  int width() const;
  int height() const;
  // The length the file states, 0 when it states none.
  double statedDuration() const;
  // Seconds one frame stays on screen (from the stream's rate; 1/30 when it has none).
  double frameSeconds() const;

  struct State;

 private:
  MovieDecoder() = default;
  std::unique_ptr<State> s_;
};

// FFmpeg's libraries are opened with the first decoder and closed with the last. A caller that
// opens many movies one after another holds this meanwhile so that they stay open; null if they
// cannot be opened (each decoder then says why).
std::shared_ptr<const void> holdFfmpeg();

}  // namespace platform::movie
