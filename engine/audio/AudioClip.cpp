// WAV decoding into clips. Every size field is checked against the bytes actually present, so a
// cut-off or foreign file is refused with a reason instead of being read past its end.
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"

namespace engine {

// Turns the bytes of a WAV file into a shared, read-only clip of interleaved 16-bit samples.
// loadWav reads the file and passes the bytes to decodeWav, which walks the chunk list, notes the
// format and where the sample data lies, and converts sample by sample through toInt16.
// checkFormat has to pass before that conversion, because toInt16 and the frame arithmetic rely on
// the values it admits. A failure comes back as a null clip with a reason, which loadWav turns
// into a log line.
AudioClip::AudioClip(std::string name, int sampleRate, int channels,
                     std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate < 1 ? 1 : sampleRate),  // lengths divide by it
      channels_(channels < 1 ? 1 : channels),
      samples_(std::move(samples)) {
  // A stray partial frame would make the frame count and the sample data disagree.
  samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels_));
}

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Rates outside this range are either corrupt headers or nothing a phone could play.
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 384000;

// Builds the value byte by byte, so it is little-endian on any host and p needs no alignment.
std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by
  // 24 would reach the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Holds the format chunk as read, so its values are unchecked until checkFormat has passed them.
// For extensible files the tag is replaced by the one from the sub-format.
struct Format {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bits = 0;
};

// Reads bits / 8 bytes at p, and the caller guarantees they exist. The default case stands for
// 32-bit integers because checkFormat lets no other size through.
std::int16_t toInt16(const std::uint8_t* p, const Format& f) {
  if (f.tag == kFormatFloat) {
    float v;
    std::uint32_t raw = u32(p);
    std::memcpy(&v, &raw, sizeof v);
    // NaN would pass through the clamp unchanged and has no defined integer result. Infinities
    // become silence here too, not full scale.
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, -1.0f, 1.0f);
    // The scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767, so float input never produces
    // -32768.
    return static_cast<std::int16_t>(std::lround(v * 32767.0f));
  }
  switch (f.bits) {
    case 8:
      // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
      // 255 becomes 32512.
      return static_cast<std::int16_t>((static_cast<int>(p[0]) - 128) * 256);
    case 16:
      return static_cast<std::int16_t>(u16(p));
    case 24:
      // Keeps the two high bytes and drops the lowest: the bytes 56 34 12 (hex) give 0x1234.
      return static_cast<std::int16_t>(u16(p + 1));
    default:  // 32
      return static_cast<std::int16_t>(u16(p + 2));
  }
}

// Returns an empty string when the format can be decoded, otherwise the reason it cannot.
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
  // 16-bit stereo must give 2 * (16 / 8) = 4. Channels and bits are already known to be non-zero
  // here, so a match also means decodeWav never divides by a zero block size.
  if (f.blockAlign != f.channels * (f.bits / 8))
    return "block size " + std::to_string(f.blockAlign) + " does not match the sample format";
  return {};
}

}  // namespace

WavResult decodeWav(std::span<const std::uint8_t> bytes, std::string name) {
  auto fail = [](std::string why) { return WavResult{nullptr, std::move(why)}; };
  if (bytes.size() < 12) return fail("too short to be a WAV file");
  const std::uint8_t* b = bytes.data();
  if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    return fail("not a WAV file (no RIFF/WAVE header)");

  std::optional<Format> format;
  std::optional<std::span<const std::uint8_t>> data;
  std::size_t pos = 12;
  // Stops once both chunks are found, so whatever follows the sample data is not examined. Fewer
  // than 8 bytes left over cannot hold a chunk header and are ignored.
  while (pos + 8 <= bytes.size() && !(format && data)) {
    const std::uint8_t* chunk = b + pos;
    const std::uint32_t size = u32(chunk + 4);
    const std::size_t body = pos + 8;
    // The loop condition keeps body within the buffer, so this subtraction cannot wrap, whereas
    // body + size could where size_t is 32 bits wide.
    if (size > bytes.size() - body)
      return fail("chunk \"" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                  "\" is cut short (the file is truncated)");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return fail("format chunk is too short");
      Format f;
      f.tag = u16(b + body);
      f.channels = u16(b + body + 2);
      f.rate = u32(b + body + 4);
      f.blockAlign = u16(b + body + 12);
      f.bits = u16(b + body + 14);
      if (f.tag == kFormatExtensible) {
        if (size < 40) return fail("extensible format chunk is too short");
        f.tag = u16(b + body + 24);  // the sub-format's first two bytes are the plain format tag
      }
      format = f;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format) return fail("sample data comes before the format chunk");
      // This is a view into the caller's bytes, not a copy, so they must stay alive until the
      // samples are converted below.
      data = bytes.subspan(body, size);
    }
    // A chunk of 5 bytes advances by 6. If the pad byte is absent at the end of the file, pos
    // lands one past the end and the loop condition stops there.
    pos = body + size + (size & 1u);  // chunks are padded to an even size
  }
  if (!format) return fail("no format chunk (the header is truncated)");
  if (std::string why = checkFormat(*format); !why.empty()) return fail(why);
  if (!data) return fail("no sample data chunk");

  const std::size_t frameBytes = format->blockAlign;
  // Integer division drops an incomplete last frame: 10 bytes in blocks of 4 give 2 frames.
  const std::size_t frames = data->size() / frameBytes;
  const std::size_t sampleBytes = format->bits / 8;
  std::vector<std::int16_t> samples(frames * format->channels);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = toInt16(data->data() + i * sampleBytes, *format);
  return WavResult{
      std::make_shared<const AudioClip>(std::move(name), static_cast<int>(format->rate),
                                        format->channels, std::move(samples)),
      {}};
}

std::shared_ptr<const AudioClip> loadWav(const std::filesystem::path& file, std::string name) {
  std::string problem;
  const auto bytes = io::readFile(file, kMaxWavBytes, problem);
  if (!bytes) {
    log::warning("audio: cannot use sound file \"" + file.string() + "\": " + problem +
                 "; it stays silent");
    return nullptr;
  }
  WavResult r =
      decodeWav(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()),
                std::move(name));
  if (!r.clip)
    log::warning("audio: sound file \"" + file.string() + "\" is unusable: " + r.error +
                 "; it stays silent");
  return r.clip;
}

}  // namespace engine
