// WAV reading into clips. Every size field is checked against the bytes actually present, so a
// cut-off or foreign file is refused with a reason instead of being read past its end.
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// Integer division drops a partial frame: 7 bytes of 16-bit stereo, at 4 bytes a frame, count as 1
// frame. The divisor must not be zero, which is why the constructors run every format through
// sane() first.
std::int64_t framesIn(std::size_t bytes, const SampleFormat& f) {
  return static_cast<std::int64_t>(bytes / static_cast<std::size_t>(f.bytesPerFrame()));
}

// Raises a zero or negative channel count to 1 as well, since bytesPerFrame() would otherwise be
// zero and framesIn() divides by it.
SampleFormat sane(SampleFormat f) {
  f.rate = std::max(f.rate, 1);  // lengths divide by it
  f.channels = std::max(f.channels, 1);
  return f;
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels,
                     std::vector<std::int16_t> samples)
    : name_(std::move(name)), format_(sane({sampleRate, channels, SampleType::S16})) {
  // Samples are stored low byte first whatever the host's byte order, because samplesToFloat()
  // rebuilds S16 values that way. For example -2 becomes 0xFFFE and is stored as FE FF.
  data_.resize(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(samples[i]);
    data_[2 * i] = static_cast<std::uint8_t>(v);
    data_[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  frames_ = framesIn(data_.size(), format_);
  // Cuts the bytes back to whole frames: 5 samples in stereo are 10 bytes, which make 2 frames, so
  // 8 bytes stay.
  data_.resize(static_cast<std::size_t>(frames_) *
               static_cast<std::size_t>(format_.bytesPerFrame()));
}

AudioClip::AudioClip(std::string name, SampleFormat format, std::vector<std::uint8_t> data)
    : name_(std::move(name)), format_(sane(format)), data_(std::move(data)) {
  // A stray partial frame would make the frame count and the sample data disagree.
  frames_ = framesIn(data_.size(), format_);
  data_.resize(static_cast<std::size_t>(frames_) *
               static_cast<std::size_t>(format_.bytesPerFrame()));
  // Shrinking a vector with resize() keeps its capacity, so this asks for the spare memory back.
  data_.shrink_to_fit();
}

// Opens no file: the frame count comes from the given byte range alone, and data_ stays empty. A
// ClipReader later checks that the range still matches the file.
AudioClip::AudioClip(std::string name, SampleFormat format, StreamedData streamed)
    : name_(std::move(name)), format_(sane(format)), streamed_(std::move(streamed)) {
  frames_ = framesIn(static_cast<std::size_t>(streamed_.bytes), format_);
}

// Counts single samples, not frames, so callers multiply frames by channels. The input must hold
// that many samples of the type's width, and `out` that many floats.
void samplesToFloat(const std::uint8_t* p, SampleType t, std::size_t samples, float* out) {
  switch (t) {
    case SampleType::U8:
      // Unsigned bytes have their silence at 128: 0 becomes -1, 128 becomes 0 and 255 becomes
      // about 0.992.
      for (std::size_t i = 0; i < samples; ++i)
        out[i] = (static_cast<float>(p[i]) - 128.0f) * (1.0f / 128.0f);
      break;
    case SampleType::S16:
      // The cast to 16 bits brings the sign back: bytes 00 80 form 0x8000, which is -32768 and so
      // -1.0.
      for (std::size_t i = 0; i < samples; ++i, p += 2)
        out[i] =
            static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8))) * (1.0f / 32768.0f);
      break;
    case SampleType::S24:
      for (std::size_t i = 0; i < samples; ++i, p += 3) {
        // The three bytes go into the top of the word so that the signed shift right by 8 copies
        // the sign down. Bytes FF FF FF become 0xFFFFFF00, which is -256, and shift to -1.
        const auto u = static_cast<std::uint32_t>(p[0] << 8 | p[1] << 16 | p[2] << 24);
        out[i] = static_cast<float>(static_cast<std::int32_t>(u) >> 8) * (1.0f / 8388608.0f);
      }
      break;
    case SampleType::S32:
      for (std::size_t i = 0; i < samples; ++i, p += 4) {
        const std::uint32_t u =
            static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        // Scaled in double because a float cannot hold every 32-bit integer; the value is rounded
        // once, at the final cast.
        out[i] = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(u)) *
                                    (1.0 / 2147483648.0));
      }
      break;
    case SampleType::F32:
      for (std::size_t i = 0; i < samples; ++i, p += 4) {
        float v;
        // Copied instead of read through a float pointer, since the bytes may not be aligned for a
        // float.
        std::memcpy(&v, p, sizeof v);
        // The finite test is needed beside the clamp: comparisons with NaN are false, so
        // std::clamp would pass it through.
        out[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
      }
      break;
  }
}

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
// Stands in the tag field when the real tag lies further into the format chunk; readWavInfo()
// replaces it before checkFormat() sees it.
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Rates outside this range are either corrupt headers or nothing a phone could play.
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 384000;
// A header walk that meets more chunks than this before the samples is not reading a sound.
constexpr int kMaxChunks = 1000;

std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The format chunk's fields as read, not to be relied on until checkFormat() has passed them.
struct Format {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bits = 0;
};

// Gives an empty string for a format that can be played, else the reason for refusing it. A pass
// also guarantees a block size above zero, which readWavInfo() needs when it takes a remainder by
// it.
std::string checkFormat(const Format& f) {
  if (f.tag != kFormatPcm && f.tag != kFormatFloat)
    return "compressed or unknown sample format " + std::to_string(f.tag) + " (only PCM and float)";
  if (f.channels < 1 || f.channels > 2)
    return std::to_string(f.channels) + " channels (only mono and stereo)";
  if (f.rate < kMinRate || f.rate > kMaxRate)
    return "sample rate " + std::to_string(f.rate) + " Hz is out of range";
  const bool intOk =
      f.tag == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  const bool floatOk = f.tag == kFormatFloat && f.bits == 32;
  if (!intOk && !floatOk) return std::to_string(f.bits) + "-bit samples are not supported";
  // The block size must equal one packed frame: 16-bit stereo needs 2 * 2 = 4. Frame positions are
  // later computed from channels and sample width, so another stride would misplace every frame.
  if (f.blockAlign != f.channels * (f.bits / 8))
    return "block size " + std::to_string(f.blockAlign) + " does not match the sample format";
  return {};
}

// Expects a format that checkFormat() accepted: the last branch takes any remaining PCM width as
// 32 bits, and a tag other than PCM as float.
SampleFormat sampleFormatOf(const Format& f) {
  SampleType t = SampleType::F32;
  if (f.tag == kFormatPcm)
    t = f.bits == 8    ? SampleType::U8
        : f.bits == 16 ? SampleType::S16
        : f.bits == 24 ? SampleType::S24
                       : SampleType::S32;
  return {static_cast<int>(f.rate), f.channels, t};
}

}  // namespace

// Walks the chunks from byte 12, remembers the format chunk and stops at the first data chunk.
// Only headers and the format are read, never the samples, so memory and file callers can share
// it.
WavInfoResult readWavInfo(std::uint64_t fileSize, const ReadAt& readAt) {
  auto fail = [](std::string why) { return WavInfoResult{{}, std::move(why)}; };
  // Reads exactly n bytes or reports why not.
  std::string readProblem;
  // A short read returns false but leaves readProblem empty, so each caller can word that case
  // itself; only a negative result counts as a read error.
  auto readExactly = [&](std::uint64_t at, void* into, std::size_t n) {
    const long long got = readAt(at, into, n);
    if (got < 0) readProblem = "cannot be read";
    return got == static_cast<long long>(n);
  };
  std::uint8_t head[12];
  if (fileSize < 12 || !readExactly(0, head, 12))
    return fail(readProblem.empty() ? "too short to be a WAV file" : readProblem);
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return fail("not a WAV file (no RIFF/WAVE header)");

  std::optional<Format> format;
  std::uint64_t pos = 12;
  int chunks = 0;
  for (; pos + 8 <= fileSize; ++chunks) {
    if (chunks == kMaxChunks)
      return fail("more than " + std::to_string(kMaxChunks) + " chunks before the samples");
    std::uint8_t chunk[8];
    if (!readExactly(pos, chunk, 8)) return fail(readProblem.empty() ? "truncated" : readProblem);
    const std::uint32_t size = u32(chunk + 4);
    const std::uint64_t body = pos + 8;
    const std::string id(reinterpret_cast<const char*>(chunk), 4);
    // The loop condition guarantees body <= fileSize, so the subtraction cannot wrap. With a
    // 100-byte file and a body at 44, a size of 57 is refused because 56 bytes remain.
    if (size > fileSize - body)
      return fail("chunk \"" + id + "\" is cut short (the file is truncated)");
    if (id == "fmt ") {
      if (size < 16) return fail("format chunk is too short");
      std::uint8_t b[40] = {};
      // Takes at most 40 bytes; a longer chunk's extra bytes are skipped, as pos moves on by the
      // full size.
      if (!readExactly(body, b, std::min<std::size_t>(size, sizeof b)))
        return fail(readProblem.empty() ? "truncated" : readProblem);
      Format f;
      f.tag = u16(b);
      f.channels = u16(b + 2);
      f.rate = u32(b + 4);
      f.blockAlign = u16(b + 12);
      f.bits = u16(b + 14);
      if (f.tag == kFormatExtensible) {
        if (size < 40) return fail("extensible format chunk is too short");
        f.tag = u16(b + 24);  // the sub-format's first two bytes are the plain format tag
      }
      // Not checked yet: an unsupported format is reported when the data chunk is reached or the
      // walk ends. A later format chunk replaces an earlier one.
      format = f;
    } else if (id == "data") {
      if (!format) return fail("sample data comes before the format chunk");
      // Must come before the remainder below, which would divide by zero for a block size of 0.
      if (std::string why = checkFormat(*format); !why.empty()) return fail(why);
      WavInfo info;
      info.format = sampleFormatOf(*format);
      info.dataOffset = body;
      // Leaves whole frames only: 10 bytes with a block size of 4 give 8.
      info.dataBytes = size - size % format->blockAlign;
      return {info, {}};
    }
    // An odd size skips one more byte: a 5-byte body at 20 puts the next header at 26.
    pos = body + size + (size & 1u);  // chunks are padded to an even size
  }
  if (!format) return fail("no format chunk (the header is truncated)");
  if (std::string why = checkFormat(*format); !why.empty()) return fail(why);
  return fail("no sample data chunk");
}

WavResult decodeWav(std::span<const std::uint8_t> bytes, std::string name) {
  const WavInfoResult r =
      readWavInfo(bytes.size(), [&](std::uint64_t at, void* into, std::size_t n) {
        // Follows the ReadAt contract: nothing at or past the end, fewer bytes near it. Testing
        // `at` first also keeps the subtraction below from wrapping.
        if (at >= bytes.size()) return 0LL;
        n = std::min<std::size_t>(n, bytes.size() - static_cast<std::size_t>(at));
        std::memcpy(into, bytes.data() + at, n);
        return static_cast<long long>(n);
      });
  if (!r.error.empty()) return {nullptr, r.error};
  // The range lies inside `bytes`, because readWavInfo() refused any chunk reaching past the size
  // it was given.
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(r.info.dataOffset);
  std::vector<std::uint8_t> data(first, first + static_cast<std::ptrdiff_t>(r.info.dataBytes));
  return {std::make_shared<const AudioClip>(std::move(name), r.info.format, std::move(data)), {}};
}

std::shared_ptr<const AudioClip> loadWav(const std::filesystem::path& file, std::string name,
                                         std::size_t streamAbove) {
  auto unusable = [&](const std::string& why) {
    log::warning("audio: sound file \"" + file.string() + "\" is unusable: " + why +
                 "; it stays silent");
    return nullptr;
  };
  std::string problem;
  std::optional<io::OpenFile> f = io::openFile(file, kMaxWavBytes, problem);
  if (!f) {
    log::warning("audio: cannot use sound file \"" + file.string() + "\": " + problem +
                 "; it stays silent");
    return nullptr;
  }
  const WavInfoResult r = readWavInfo(f->size(), [&](std::uint64_t at, void* into, std::size_t n) {
    return f->readAt(at, into, n, problem);
  });
  // The parser only says that the file cannot be read; the detail left in `problem` by readAt is
  // added in brackets.
  if (!r.error.empty()) return unusable(problem.empty() ? r.error : r.error + " (" + problem + ")");
  // A clip of exactly `streamAbove` bytes is still held in memory. Above that only path, offset
  // and length are kept, and each ClipReader opens the file for itself.
  if (r.info.dataBytes > streamAbove)
    return std::make_shared<const AudioClip>(
        std::move(name), r.info.format, StreamedData{file, r.info.dataOffset, r.info.dataBytes});
  std::vector<std::uint8_t> data(static_cast<std::size_t>(r.info.dataBytes));
  const long long got = f->readAt(r.info.dataOffset, data.data(), data.size(), problem);
  if (got != static_cast<long long>(data.size()))
    return unusable(got < 0 ? problem : "the file is truncated");
  return std::make_shared<const AudioClip>(std::move(name), r.info.format, std::move(data));
}

}  // namespace engine
