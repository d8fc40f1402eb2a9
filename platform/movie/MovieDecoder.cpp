// FFmpeg demux + decode + RGBA conversion, with the checks that turn a damaged file into a
// failure instead of a silently short or empty movie.
#include "platform/movie/MovieDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "engine/io/BoundedRead.h"
#include "platform/movie/Ffmpeg.h"

namespace platform::movie {

namespace {

std::string ffmpegError(const Ffmpeg& ff, int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  ff.strerror(code, buf, sizeof buf);
  return buf;
}

// Pictures larger than this on a side are refused before any memory is spent on them.
constexpr int kLargestSide = 8192;
// More than the scaler ever writes past the last pixel it is asked for.
constexpr std::size_t kScalerSpill = 64;
// A 4K picture is the most a movie may hold: the decoders keep several reference pictures,
// and a file claiming 8192 x 8192 would have them take gigabytes for a screen of 1280 x 720.
constexpr int kMostWidth = 3840;
constexpr int kMostHeight = 2160;
constexpr std::int64_t kMostPixels = std::int64_t(kMostWidth) * kMostHeight;

// The options each decoder is opened with, the ones the stream probe opens too.
struct DecoderOptions {
  const Ffmpeg& ff;
  std::vector<AVDictionary*> perStream;
  DecoderOptions(const Ffmpeg& f, unsigned streams) : ff(f), perStream(streams, nullptr) {
    for (AVDictionary*& d : perStream) {
      ff.dictSet(&d, "threads", "1", 0);
      ff.dictSetInt(&d, "max_pixels", kMostPixels, 0);
    }
  }
  ~DecoderOptions() {
    for (AVDictionary*& d : perStream) ff.dictFree(&d);
  }
  DecoderOptions(const DecoderOptions&) = delete;
  DecoderOptions& operator=(const DecoderOptions&) = delete;
};

// A file whose frames stop this much before its stated length was cut short.
constexpr double kShortfallSeconds = 0.25;

// Each frees through the libraries the decoder holds open.
struct FormatCloser {
  const Ffmpeg* ff = nullptr;
  void operator()(AVFormatContext* f) const { ff->closeInput(&f); }
};
struct CodecFreer {
  const Ffmpeg* ff = nullptr;
  void operator()(AVCodecContext* c) const { ff->codecFree(&c); }
};
struct PacketFreer {
  const Ffmpeg* ff = nullptr;
  void operator()(AVPacket* p) const { ff->packetFree(&p); }
};
struct FrameFreer {
  const Ffmpeg* ff = nullptr;
  void operator()(AVFrame* f) const { ff->frameFree(&f); }
};
struct IoFreer {
  const Ffmpeg* ff = nullptr;
  void operator()(AVIOContext* io) const {
    ff->releaseAndClear(&io->buffer);
    ff->ioContextFree(&io);
  }
};

// The containers our movies come in. Playlists and lists of files are not among them: they
// would make the demuxer open whatever they name.
constexpr const char* kContainers = "matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,avi,ogg,ivf";

constexpr int kReadChunk = 64 * 1024;

// The bytes FFmpeg reads, from the one file that was checked when it was opened.
struct Source {
  engine::io::OpenFile file;
  std::uint64_t at = 0;
  const std::atomic<bool>* stop = nullptr;
  std::string problem;

  bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

int readSource(void* opaque, std::uint8_t* into, int bytes) {
  auto& s = *static_cast<Source*>(opaque);
  if (s.stopped()) return AVERROR_EXIT;
  const long long got = s.file.readAt(s.at, into, static_cast<std::size_t>(bytes), s.problem);
  if (got < 0) return AVERROR(EIO);
  if (got == 0) return AVERROR_EOF;
  s.at += static_cast<std::uint64_t>(got);
  return static_cast<int>(got);
}

std::int64_t seekSource(void* opaque, std::int64_t offset, int whence) {
  auto& s = *static_cast<Source*>(opaque);
  const auto size = static_cast<std::int64_t>(s.file.size());
  std::int64_t to = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      to = offset;
      break;
    case SEEK_CUR:
      to = static_cast<std::int64_t>(s.at) + offset;
      break;
    case SEEK_END:
      to = size + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (to < 0) return AVERROR(EINVAL);
  s.at = static_cast<std::uint64_t>(to);
  return to;
}

// Every read, every wait inside FFmpeg asks this; true ends the call with AVERROR_EXIT.
int interrupted(void* opaque) {
  return static_cast<const Source*>(opaque)->stopped() ? 1 : 0;
}

// A demuxer that wants a second file (a segment, a reference, a sidecar) gets none.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

}  // namespace

struct MovieDecoder::State {
  // First, so that it goes last: the libraries stay open until everything below is freed.
  std::shared_ptr<const Ffmpeg> ff;
  // Declared before the format context, which reads through them until it is closed.
  std::optional<Source> source;
  std::unique_ptr<AVIOContext, IoFreer> io;
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  std::unique_ptr<AVCodecContext, CodecFreer> codec;
  std::unique_ptr<AVPacket, PacketFreer> packet;
  std::unique_ptr<AVFrame, FrameFreer> frame;
  SwsContext* scaler = nullptr;  // owned; sws_getCachedContext may replace it
  int stream = -1;
  AVRational timeBase{1, 1};
  // Stays unset until a frame with a timestamp arrives; that timestamp becomes time zero.
  std::int64_t startPts = AV_NOPTS_VALUE;
  int outWidth = 0;
  int outHeight = 0;
  double frameSeconds = 1.0 / 30.0;
  // 0 means the file states no length, which turns off the check for a cut-off file.
  double statedDuration = 0;
  long framesOut = 0;
  double lastTime = 0;
  bool draining = false;  // the demuxer is done; the decoder gives what it still holds
  bool finished = false;

  ~State() {
    if (scaler) ff->scaleFree(scaler);
  }
};

std::unique_ptr<MovieDecoder> MovieDecoder::open(const std::filesystem::path& file,
                                                 const DecodeLimits& limits, std::string* error,
                                                 const std::atomic<bool>* stop) {
  auto d = std::unique_ptr<MovieDecoder>(new MovieDecoder);
  d->s_ = std::make_unique<State>();
  State& s = *d->s_;
  auto fail = [&](std::string why) {
    if (s.source && s.source->stopped())
      why = "stopped";
    else if (s.source && !s.source->problem.empty())
      why = "the file " + s.source->problem;
    if (error) *error = std::move(why);
    return nullptr;
  };

  std::string problem;
  auto opened = engine::io::openFile(file, limits.maxFileBytes, problem);
  if (!opened) {
    std::error_code ec;
    const bool there = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    return fail(there ? "the file " + problem : "no such movie file");
  }
  s.source.emplace(Source{std::move(*opened), 0, stop, {}});
  std::string unloadable;
  s.ff = openFfmpeg(&unloadable);
  if (!s.ff) return fail(unloadable);
  const Ffmpeg& ff = *s.ff;

  auto* buffer = static_cast<unsigned char*>(ff.allocate(kReadChunk));
  if (!buffer) return fail("out of memory for the decoder");
  s.io = {ff.ioAlloc(buffer, kReadChunk, 0, &*s.source, readSource, nullptr, seekSource),
          IoFreer{&ff}};
  if (!s.io) {
    ff.release(buffer);
    return fail("out of memory for the decoder");
  }

  AVFormatContext* raw = ff.formatAlloc();
  if (!raw) return fail("out of memory for the decoder");
  raw->pb = s.io.get();
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  raw->interrupt_callback = {interrupted, &*s.source};
  raw->io_open = refuseNestedOpen;
  raw->format_whitelist = ff.copyText(kContainers);
  raw->protocol_whitelist = ff.copyText("none");
  if (!raw->format_whitelist || !raw->protocol_whitelist) {
    ff.formatFree(raw);
    return fail("out of memory for the decoder");
  }
  // On failure FFmpeg frees the context itself.
  if (int e = ff.openInput(&raw, nullptr, nullptr, nullptr); e < 0)
    return fail("cannot be opened as a movie (" + ffmpegError(ff, e) + ")");
  s.format = {raw, FormatCloser{&ff}};
  // The size the container states is checked before the probe decodes anything; the probe's
  // own limit catches a stream that states none.
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVCodecParameters* stated = raw->streams[i]->codecpar;
    if (stated->codec_type == AVMEDIA_TYPE_VIDEO &&
        std::int64_t(stated->width) * stated->height > kMostPixels)
      return fail("its picture size " + std::to_string(stated->width) + "x" +
                  std::to_string(stated->height) + " is larger than the " +
                  std::to_string(kMostWidth) + "x" + std::to_string(kMostHeight) +
                  " a movie may have");
  }
  {
    DecoderOptions probe(ff, raw->nb_streams);
    if (int e = ff.findStreamInfo(raw, probe.perStream.data()); e < 0)
      return fail("its streams cannot be read (" + ffmpegError(ff, e) + ")");
  }

  const AVCodec* decoder = nullptr;
  s.stream = ff.findBestStream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (s.stream < 0 || !decoder) return fail("it holds no video that can be decoded");
  AVStream* st = raw->streams[s.stream];
  const AVCodecParameters* par = st->codecpar;
  if (par->width <= 0 || par->height <= 0 || par->width > kLargestSide ||
      par->height > kLargestSide)
    return fail("its picture size " + std::to_string(par->width) + "x" +
                std::to_string(par->height) + " is not usable");

  s.codec = {ff.codecAlloc(decoder), CodecFreer{&ff}};
  if (!s.codec) return fail("out of memory for the decoder");
  if (int e = ff.codecParameters(s.codec.get(), par); e < 0)
    return fail("its codec settings are broken (" + ffmpegError(ff, e) + ")");
  s.codec->thread_count = 1;          // small movies; the game and other workers want the cores
  s.codec->max_pixels = kMostPixels;  // a frame that grows past it mid-stream is refused too
  if (int e = ff.codecOpen(s.codec.get(), decoder, nullptr); e < 0)
    return fail("its codec cannot be opened (" + ffmpegError(ff, e) + ")");

  s.packet = {ff.packetAlloc(), PacketFreer{&ff}};
  s.frame = {ff.frameAlloc(), FrameFreer{&ff}};
  if (!s.packet || !s.frame) return fail("out of memory for the decoder");

  s.timeBase = st->time_base;
  const AVRational rate = ff.guessFrameRate(raw, st, nullptr);
  if (rate.num > 0 && rate.den > 0) s.frameSeconds = av_q2d(av_inv_q(rate));
  if (raw->duration > 0) s.statedDuration = double(raw->duration) / AV_TIME_BASE;

  const double fit =
      std::min({1.0, double(limits.maxWidth) / par->width, double(limits.maxHeight) / par->height});
  s.outWidth = std::max(2, int(std::lround(par->width * fit)));
  s.outHeight = std::max(2, int(std::lround(par->height * fit)));
  return d;
}

// Defined here because State is only declared in the header, and unique_ptr needs the full type to
// delete it.
MovieDecoder::~MovieDecoder() = default;

int MovieDecoder::width() const {
  return s_->outWidth;
}
int MovieDecoder::height() const {
  return s_->outHeight;
}
double MovieDecoder::statedDuration() const {
  return s_->statedDuration;
}
double MovieDecoder::frameSeconds() const {
  return s_->frameSeconds;
}

MovieDecoder::Step MovieDecoder::next(MovieFrame& out, std::string* error) {
  State& s = *s_;
  const Ffmpeg& ff = *s.ff;
  auto fail = [&](std::string why) {
    s.finished = true;
    if (s.source->stopped())
      why = "stopped";
    else if (!s.source->problem.empty())
      why = "the file " + s.source->problem;
    if (error) *error = std::move(why);
    return Step::Failed;
  };
  if (s.finished) return Step::End;

  for (;;) {
    const int got = ff.receiveFrame(s.codec.get(), s.frame.get());
    if (got == 0) break;
    if (got == AVERROR_EOF) {
      s.finished = true;
      if (s.framesOut == 0) return fail("it holds no frame that can be decoded");
      const double shownUntil = s.lastTime + s.frameSeconds;
      if (s.statedDuration > 0 && shownUntil < s.statedDuration - kShortfallSeconds)
        return fail("its frames stop at " + std::to_string(shownUntil) + " s of the " +
                    std::to_string(s.statedDuration) + " s it states; the file is cut short");
      return Step::End;
    }
    if (got != AVERROR(EAGAIN))
      return fail("a frame cannot be decoded (" + ffmpegError(ff, got) + ")");
    if (s.draining) return fail("the decoder stalled at the end of the file");

    const int read = ff.readFrame(s.format.get(), s.packet.get());
    if (read == AVERROR_EOF) {
      s.draining = true;
      ff.sendPacket(s.codec.get(), nullptr);
      continue;
    }
    if (read < 0) return fail("the file cannot be read on (" + ffmpegError(ff, read) + ")");
    if (s.packet->stream_index == s.stream) {
      const int sent = ff.sendPacket(s.codec.get(), s.packet.get());
      // A damaged packet loses its frame; the checks at the end catch a file with nothing left.
      if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
        ff.packetUnref(s.packet.get());
        return fail("a frame cannot be decoded (" + ffmpegError(ff, sent) + ")");
      }
    }
    ff.packetUnref(s.packet.get());
  }

  AVFrame& f = *s.frame;
  if (f.width <= 0 || f.height <= 0 || f.width > kLargestSide || f.height > kLargestSide) {
    ff.frameUnref(&f);
    return fail("a frame has an unusable size");
  }
  s.scaler = ff.scaleContext(s.scaler, f.width, f.height, AVPixelFormat(f.format), s.outWidth,
                             s.outHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.scaler) {
    ff.frameUnref(&f);
    return fail("its pixel format cannot be converted");
  }
  auto picture = std::make_shared<engine::Picture>();
  picture->width = s.outWidth;
  picture->height = s.outHeight;
  // The scaler writes packed pixels two at a time: at an odd width each row's last pair runs one
  // pixel on, which the next row then covers, but the last row's lands past the picture. Room
  // for it, then the picture cut back to its size (the buffer stays where it is).
  const std::size_t bytes = std::size_t(s.outWidth) * s.outHeight * 4;
  picture->rgba.resize(bytes + kScalerSpill);
  std::uint8_t* planes[4] = {picture->rgba.data(), nullptr, nullptr, nullptr};
  int strides[4] = {s.outWidth * 4, 0, 0, 0};
  ff.scale(s.scaler, f.data, f.linesize, 0, f.height, planes, strides);
  picture->rgba.resize(bytes);

  // Times count from the first frame; a frame without a time follows the one before it.
  const std::int64_t pts = f.best_effort_timestamp;
  double time = s.framesOut == 0 ? 0.0 : s.lastTime + s.frameSeconds;
  if (pts != AV_NOPTS_VALUE) {
    if (s.startPts == AV_NOPTS_VALUE) s.startPts = pts;
    time = std::max(0.0, double(pts - s.startPts) * av_q2d(s.timeBase));
  }
  // Frames never go back in time, so "the frame for time t" is always well defined.
  if (s.framesOut > 0) time = std::max(time, s.lastTime);
  ff.frameUnref(&f);

  s.lastTime = time;
  ++s.framesOut;
  out.time = time;
  out.picture = std::move(picture);
  return Step::Frame;
}

}  // namespace platform::movie
