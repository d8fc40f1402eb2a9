// Reading a clip for a voice. A file read that comes up short means the file was cut or changed
// while it played: the voice ends there, and the reason travels back to be logged on the game's
// thread (the log is not the mixing thread's to write).
#include "engine/audio/ClipReader.h"

#include <algorithm>

namespace engine {

// A clip held in memory leaves file_ empty, and read() uses that to choose its source. For a
// streamed clip the constructor ends with either an open file and a sized block, or a reason in
// problem_.
ClipReader::ClipReader(std::shared_ptr<const AudioClip> clip, bool loop)
    : clip_(std::move(clip)), loop_(loop) {
  if (!clip_->streamed()) return;
  const StreamedData& s = clip_->streamedData();
  std::string problem;
  file_ = io::openFile(s.file, kMaxWavBytes, problem);
  if (!file_) {
    problem_ = problem;
    return;
  }
  const WavInfoResult again =
      readWavInfo(file_->size(), [&](std::uint64_t at, void* into, std::size_t n) {
        return file_->readAt(at, into, n, problem);
      });
  if (!again.error.empty()) {
    // Format, offset and length must all match, since next_ and frames() are turned into file
    // positions with the values stored in the clip.
    problem_ = again.error;
  } else if (again.info.format != clip_->format() || again.info.dataOffset != s.offset ||
             again.info.dataBytes != s.bytes) {
    problem_ = "the file changed since it was loaded";
  } else {
    block_.resize(kBlockFrames * static_cast<std::size_t>(clip_->format().bytesPerFrame()));
  }
  if (failed()) file_.reset();
}

std::size_t ClipReader::read(float* out, std::size_t frames) {
  if (failed()) return 0;
  const SampleFormat& f = clip_->format();
  const auto channels = static_cast<std::size_t>(f.channels);
  std::size_t done = 0;
  while (done < frames) {
    if (next_ >= clip_->frames()) {
      // The zero-frame test keeps an empty looping clip from going round forever without producing
      // anything.
      if (!loop_ || clip_->frames() == 0) break;
      next_ = 0;
    }
    // Never runs past the clip's end, so the wrap happens at the top of the loop. For a looping
    // 1000-frame clip at frame 900, a request for 300 takes 100, then 200 from the start.
    const std::size_t want =
        std::min<std::size_t>(frames - done, static_cast<std::size_t>(clip_->frames() - next_));
    std::size_t got = want;
    if (file_) {
      got = readFile(out + done * channels, want);
      // Zero here means the file failed; frames already converted in this call are still returned.
      if (got == 0) break;
    } else {
      const auto bpf = static_cast<std::size_t>(f.bytesPerFrame());
      samplesToFloat(clip_->data().data() + static_cast<std::size_t>(next_) * bpf, f.type,
                     want * channels, out + done * channels);
    }
    next_ += static_cast<std::int64_t>(got);
    done += got;
  }
  return done;
}

// May return fewer frames than asked, one block at most, and read() calls again for the rest. With
// samples at offset 44 and 4-byte frames, frame 2048 is read from 44 + 8192 = 8236.
std::size_t ClipReader::readFile(float* out, std::size_t frames) {
  const SampleFormat& f = clip_->format();
  const auto bpf = static_cast<std::size_t>(f.bytesPerFrame());
  frames = std::min(frames, kBlockFrames);
  const std::uint64_t at = clip_->streamedData().offset + static_cast<std::uint64_t>(next_) * bpf;
  std::string problem;
  const long long got = file_->readAt(at, block_.data(), frames * bpf, problem);
  // A short block is dropped whole, and setting problem_ makes every later read() return 0.
  if (got != static_cast<long long>(frames * bpf)) {
    problem_ = got < 0 ? problem : "the file was cut short while it played";
    file_.reset();
    return 0;
  }
  samplesToFloat(block_.data(), f.type, frames * static_cast<std::size_t>(f.channels), out);
  return frames;
}

}  // namespace engine
