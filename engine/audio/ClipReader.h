// A clip's frames in order as floats, from memory or, for a streamed clip, from its file in
// small blocks, looping back to the first frame without a gap when asked to. The mixer gives
// one to each voice; it is made on the game's thread and then read on the mixing thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/io/BoundedRead.h"

namespace engine {

class ClipReader {
 public:
  // Frames read from a file at a time: about 90 ms of mono 22 kHz, a few kilobytes.
  static constexpr std::size_t kBlockFrames = 2048;

  // A streamed clip's file is opened here and its header checked again, so a file that went
  // away or changed since the clip was loaded fails now, with the reason in problem().
  ClipReader(std::shared_ptr<const AudioClip> clip, bool loop);

  const AudioClip& clip() const { return *clip_; }
  // Up to `frames` interleaved frames (the clip's channels) into `out`; fewer only at the end of
  // a clip that does not loop, or when the file fails.
  std::size_t read(float* out, std::size_t frames);
  bool failed() const { return !problem_.empty(); }
  const std::string& problem() const { return problem_; }

 private:
  std::size_t readFile(float* out, std::size_t frames);

  std::shared_ptr<const AudioClip> clip_;
  bool loop_;
  std::int64_t next_ = 0;  // the frame read next
  std::optional<io::OpenFile> file_;
  std::vector<std::uint8_t> block_;
  std::string problem_;
};

}  // namespace engine
