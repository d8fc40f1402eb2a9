// FFmpeg demux + decode + RGBA conversion, with the checks that turn a damaged file into a
// failure instead of a silently short or empty movie.
#include "platform/movie/MovieDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/io/BoundedRead.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace platform::movie {

namespace {

// Corrupt input makes FFmpeg print hundreds of lines; our own message says what matters.
void quietFfmpeg() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string ffmpegError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// Pictures larger than this on a side are refused before any memory is spent on them.
constexpr int kLargestSide = 8192;
// A 4K picture is the most a movie may hold: the decoders keep several reference pictures,
// and a file claiming 8192 x 8192 would have them take gigabytes for a screen of 1280 x 720.
constexpr int kMostWidth = 3840;
constexpr int kMostHeight = 2160;
constexpr std::int64_t kMostPixels = std::int64_t(kMostWidth) * kMostHeight;

// The options each decoder is opened with, the ones the stream probe opens too.
struct DecoderOptions {
  std::vector<AVDictionary*> perStream;
  explicit DecoderOptions(unsigned streams) : perStream(streams, nullptr) {
    for (AVDictionary*& d : perStream) {
      av_dict_set(&d, "threads", "1", 0);
      av_dict_set_int(&d, "max_pixels", kMostPixels, 0);
    }
  }
  ~DecoderOptions() {
    for (AVDictionary*& d : perStream) av_dict_free(&d);
  }
  DecoderOptions(const DecoderOptions&) = delete;
  DecoderOptions& operator=(const DecoderOptions&) = delete;
};

// A file whose frames stop this much before its stated length was cut short.
constexpr double kShortfallSeconds = 0.25;

struct FormatCloser {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ScaleFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct IoFreer {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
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
  std::int64_t startPts = AV_NOPTS_VALUE;
  int outWidth = 0;
  int outHeight = 0;
  double frameSeconds = 1.0 / 30.0;
  double statedDuration = 0;
  long framesOut = 0;
  double lastTime = 0;
  bool draining = false;  // the demuxer is done; the decoder gives what it still holds
  bool finished = false;

  ~State() { ScaleFreer{}(scaler); }
};

std::unique_ptr<MovieDecoder> MovieDecoder::open(const std::filesystem::path& file,
                                                 const DecodeLimits& limits, std::string* error,
                                                 const std::atomic<bool>* stop) {
  quietFfmpeg();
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

  auto* buffer = static_cast<unsigned char*>(av_malloc(kReadChunk));
  if (!buffer) return fail("out of memory for the decoder");
  s.io.reset(
      avio_alloc_context(buffer, kReadChunk, 0, &*s.source, readSource, nullptr, seekSource));
  if (!s.io) {
    av_free(buffer);
    return fail("out of memory for the decoder");
  }

  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) return fail("out of memory for the decoder");
  raw->pb = s.io.get();
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  raw->interrupt_callback = {interrupted, &*s.source};
  raw->io_open = refuseNestedOpen;
  raw->format_whitelist = av_strdup(kContainers);
  raw->protocol_whitelist = av_strdup("none");
  if (!raw->format_whitelist || !raw->protocol_whitelist) {
    avformat_free_context(raw);
    return fail("out of memory for the decoder");
  }
  // On failure FFmpeg frees the context itself.
  if (int e = avformat_open_input(&raw, nullptr, nullptr, nullptr); e < 0)
    return fail("cannot be opened as a movie (" + ffmpegError(e) + ")");
  s.format.reset(raw);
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
    DecoderOptions probe(raw->nb_streams);
    if (int e = avformat_find_stream_info(raw, probe.perStream.data()); e < 0)
      return fail("its streams cannot be read (" + ffmpegError(e) + ")");
  }

  const AVCodec* decoder = nullptr;
  s.stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (s.stream < 0 || !decoder) return fail("it holds no video that can be decoded");
  AVStream* st = raw->streams[s.stream];
  const AVCodecParameters* par = st->codecpar;
  if (par->width <= 0 || par->height <= 0 || par->width > kLargestSide ||
      par->height > kLargestSide)
    return fail("its picture size " + std::to_string(par->width) + "x" +
                std::to_string(par->height) + " is not usable");

  s.codec.reset(avcodec_alloc_context3(decoder));
  if (!s.codec) return fail("out of memory for the decoder");
  if (int e = avcodec_parameters_to_context(s.codec.get(), par); e < 0)
    return fail("its codec settings are broken (" + ffmpegError(e) + ")");
  s.codec->thread_count = 1;          // small movies; the game and other workers want the cores
  s.codec->max_pixels = kMostPixels;  // a frame that grows past it mid-stream is refused too
  if (int e = avcodec_open2(s.codec.get(), decoder, nullptr); e < 0)
    return fail("its codec cannot be opened (" + ffmpegError(e) + ")");

  s.packet.reset(av_packet_alloc());
  s.frame.reset(av_frame_alloc());
  if (!s.packet || !s.frame) return fail("out of memory for the decoder");

  s.timeBase = st->time_base;
  const AVRational rate = av_guess_frame_rate(raw, st, nullptr);
  if (rate.num > 0 && rate.den > 0) s.frameSeconds = av_q2d(av_inv_q(rate));
  if (raw->duration > 0) s.statedDuration = double(raw->duration) / AV_TIME_BASE;

  const double fit =
      std::min({1.0, double(limits.maxWidth) / par->width, double(limits.maxHeight) / par->height});
  s.outWidth = std::max(2, int(std::lround(par->width * fit)));
  s.outHeight = std::max(2, int(std::lround(par->height * fit)));
  return d;
}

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
    const int got = avcodec_receive_frame(s.codec.get(), s.frame.get());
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
    if (got != AVERROR(EAGAIN)) return fail("a frame cannot be decoded (" + ffmpegError(got) + ")");
    if (s.draining) return fail("the decoder stalled at the end of the file");

    const int read = av_read_frame(s.format.get(), s.packet.get());
    if (read == AVERROR_EOF) {
      s.draining = true;
      avcodec_send_packet(s.codec.get(), nullptr);
      continue;
    }
    if (read < 0) return fail("the file cannot be read on (" + ffmpegError(read) + ")");
    if (s.packet->stream_index == s.stream) {
      const int sent = avcodec_send_packet(s.codec.get(), s.packet.get());
      // A damaged packet loses its frame; the checks at the end catch a file with nothing left.
      if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
        av_packet_unref(s.packet.get());
        return fail("a frame cannot be decoded (" + ffmpegError(sent) + ")");
      }
    }
    av_packet_unref(s.packet.get());
  }

  AVFrame& f = *s.frame;
  if (f.width <= 0 || f.height <= 0 || f.width > kLargestSide || f.height > kLargestSide) {
    av_frame_unref(&f);
    return fail("a frame has an unusable size");
  }
  s.scaler =
      sws_getCachedContext(s.scaler, f.width, f.height, AVPixelFormat(f.format), s.outWidth,
                           s.outHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.scaler) {
    av_frame_unref(&f);
    return fail("its pixel format cannot be converted");
  }
  auto picture = std::make_shared<engine::Picture>();
  picture->width = s.outWidth;
  picture->height = s.outHeight;
  picture->rgba.resize(std::size_t(s.outWidth) * s.outHeight * 4);
  std::uint8_t* planes[4] = {picture->rgba.data(), nullptr, nullptr, nullptr};
  int strides[4] = {s.outWidth * 4, 0, 0, 0};
  sws_scale(s.scaler, f.data, f.linesize, 0, f.height, planes, strides);

  // Times count from the first frame; a frame without a time follows the one before it.
  const std::int64_t pts = f.best_effort_timestamp;
  double time = s.framesOut == 0 ? 0.0 : s.lastTime + s.frameSeconds;
  if (pts != AV_NOPTS_VALUE) {
    if (s.startPts == AV_NOPTS_VALUE) s.startPts = pts;
    time = std::max(0.0, double(pts - s.startPts) * av_q2d(s.timeBase));
  }
  // Frames never go back in time, so "the frame for time t" is always well defined.
  if (s.framesOut > 0) time = std::max(time, s.lastTime);
  av_frame_unref(&f);

  s.lastTime = time;
  ++s.framesOut;
  out.time = time;
  out.picture = std::move(picture);
  return Step::Frame;
}

}  // namespace platform::movie
