// Per-voice rate change and mixing. A voice keeps a short window of its clip's frames as floats;
// each output frame is a filtered sum over the window around its position in the clip, so the
// first frame of a loop follows its last as any two frames do, with no seam to click.
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {
// Filter half-width in source frames when raising the rate: ten taps, the width of the filter
// SDL converted whole clips with, so clips sound as they did.
constexpr int kHalfTaps = 5;
// The widest filter, for a rate lowered eightfold or more.
constexpr int kMaxHalfTaps = 64;
// Positions between two frames are rounded to 1/512 of a frame; exact for halves and quarters.
constexpr int kPhaseBits = 9;
constexpr int kPhases = 1 << kPhaseBits;
// Stop-band of the window (about 80 dB).
constexpr double kKaiserBeta = 7.857;
// Frames mixed per pass over the voices, and source frames a voice keeps at hand beyond its
// filter's width.
constexpr std::size_t kSliceFrames = 1024;
constexpr std::size_t kWindowFrames = 1024;

double besselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40 && term > 1e-12 * sum; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}
}  // namespace

// Filter rows for one rate change, one row per phase (0 to kPhases inclusive), each summing to 1.
struct Mixer::Kernel {
  int half = kHalfTaps;
  bool identity = false;
  std::vector<float> rows;
  const float* row(std::uint32_t phase) const {
    return rows.data() + static_cast<std::size_t>(phase) * static_cast<std::size_t>(2 * half);
  }

  Kernel(int sourceRate, int deviceRate) {
    identity = sourceRate == deviceRate;
    if (identity) {
      half = 1;  // the frame itself
      return;
    }
    // Lowering the rate moves the cut-off down to the device's half rate, so nothing folds back.
    const double cutoff = std::min(1.0, static_cast<double>(deviceRate) / sourceRate);
    half = std::min(kMaxHalfTaps, static_cast<int>(std::ceil(kHalfTaps / cutoff)));
    const int taps = 2 * half;
    rows.resize(static_cast<std::size_t>(kPhases + 1) * static_cast<std::size_t>(taps));
    const double norm = besselI0(kKaiserBeta);
    for (int p = 0; p <= kPhases; ++p) {
      const double frac = static_cast<double>(p) / kPhases;
      float* r = rows.data() + static_cast<std::size_t>(p) * static_cast<std::size_t>(taps);
      double sum = 0;
      for (int k = 0; k < taps; ++k) {
        const double x = (k - half + 1) - frac;  // source frame offset from the position
        const double a = std::numbers::pi * cutoff * x;
        const double sinc = std::abs(a) < 1e-9 ? 1.0 : std::sin(a) / a;
        const double w = x / half;
        const double window =
            w * w >= 1 ? 0.0 : besselI0(kKaiserBeta * std::sqrt(1 - w * w)) / norm;
        r[k] = static_cast<float>(cutoff * sinc * window);
        sum += r[k];
      }
      for (int k = 0; k < taps; ++k) r[k] = static_cast<float>(r[k] / sum);
    }
  }
};

struct Mixer::Playing {
  Playing(std::shared_ptr<const AudioClip> clip, bool loop, std::shared_ptr<const Kernel> k,
          int deviceRate, Voice c)
      : control(std::move(c)), reader(std::move(clip), loop), kernel(std::move(k)), loop(loop) {
    channels = reader.clip().channels();
    frames = reader.clip().frames();
    step = (static_cast<std::uint64_t>(reader.clip().sampleRate()) << 32) /
           static_cast<std::uint64_t>(deviceRate);
    const auto capacity = kWindowFrames + 2 * static_cast<std::size_t>(kernel->half);
    window.assign(capacity * static_cast<std::size_t>(channels), 0.0f);
    // Silence before the first frame, as the filter's history.
    first = -(kernel->half - 1);
    count = static_cast<std::size_t>(kernel->half - 1);
  }

  // Keeps frames from `keepFrom` on and fills the rest of the window from the clip.
  void refill(std::int64_t keepFrom) {
    const auto ch = static_cast<std::size_t>(channels);
    const auto drop = static_cast<std::size_t>(
        std::clamp<std::int64_t>(keepFrom - first, 0, static_cast<std::int64_t>(count)));
    std::copy(window.begin() + static_cast<std::ptrdiff_t>(drop * ch),
              window.begin() + static_cast<std::ptrdiff_t>(count * ch), window.begin());
    first += static_cast<std::int64_t>(drop);
    count -= drop;
    const std::size_t space = window.size() / ch - count;
    float* at = window.data() + count * ch;
    std::size_t got = 0;
    if (sourceEnd < 0) {
      got = reader.read(at, space);
      if (got < space) sourceEnd = first + static_cast<std::int64_t>(count + got);
    }
    std::fill(at + got * ch, window.data() + window.size(), 0.0f);  // past the end: silence
    count += space;
  }

  Voice control;
  ClipReader reader;
  std::shared_ptr<const Kernel> kernel;
  bool loop;
  int channels = 1;
  std::int64_t frames = 0;
  std::uint64_t pos = 0;  // in the clip, frames in the high 32 bits (loops keep counting)
  std::uint64_t step = 0;
  std::vector<float> window;
  std::int64_t first = 0;  // clip frame (loops keep counting) at the window's start
  std::size_t count = 0;
  std::int64_t sourceEnd = -1;  // where the reader stopped giving frames, once it has
  float applied = -1;           // gain of the last pass, to glide to a new one
};

Mixer::Mixer(int rate, int channels) : rate_(std::max(rate, 1)), channels_(std::max(channels, 1)) {
  pending_.reserve(kMaxVoices);
  retired_.reserve(kMaxVoices);
  playing_.reserve(kMaxVoices);
  slice_.resize(kSliceFrames * static_cast<std::size_t>(channels_));
}

Mixer::~Mixer() = default;

Mixer::Voice Mixer::start(const std::shared_ptr<const AudioClip>& clip, bool loop, float gain,
                          std::string& problem) {
  collect();
  if (!clip || clip->frames() == 0) {
    problem = "it has no samples";  // a loop of nothing would never end
    return nullptr;
  }
  if (live_ >= kMaxVoices) {
    problem = "all " + std::to_string(kMaxVoices) + " voices are busy";
    return nullptr;
  }
  std::shared_ptr<const Kernel>& kernel = kernels_[clip->sampleRate()];
  if (!kernel) kernel = std::make_shared<const Kernel>(clip->sampleRate(), rate_);
  auto control = std::make_shared<Control>();
  control->gain = gain;
  auto voice = std::make_unique<Playing>(clip, loop, kernel, rate_, control);
  if (voice->reader.failed()) {
    problem = voice->reader.problem();
    return nullptr;
  }
  // The first window is read here, so the mixing thread's first pass reads nothing.
  voice->refill(voice->first);
  ++live_;
  std::lock_guard<std::mutex> hold(lock_);
  pending_.push_back(std::move(voice));
  return control;
}

void Mixer::collect() {
  std::vector<std::unique_ptr<Playing>> done;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (retired_.empty()) return;
    done.reserve(kMaxVoices);
    done.swap(retired_);  // retired_ keeps a reserved buffer for the mixing thread
  }
  live_ -= done.size();
}

void Mixer::admit() {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto& v : pending_) playing_.push_back(std::move(v));
  pending_.clear();
  for (auto& v : playing_)
    if (v->control->stopped ||
        v->control->state.load(std::memory_order_relaxed) != Control::Playing)
      retired_.push_back(std::move(v));
  std::erase(playing_, nullptr);
}

void Mixer::mixVoice(Playing& v, float* out, std::size_t frames) {
  Control& c = *v.control;
  const float target = std::max(c.gain.load(std::memory_order_relaxed), 0.0f) *
                       std::max(listener_.load(std::memory_order_relaxed), 0.0f);
  const float from = v.applied < 0 ? target : v.applied;
  const float glide = (target - from) / static_cast<float>(frames);
  v.applied = target;
  const Kernel& k = *v.kernel;
  const int half = k.half;
  const int taps = 2 * half;
  const auto ch = static_cast<std::size_t>(v.channels);
  const auto outCh = static_cast<std::size_t>(channels_);
  for (std::size_t n = 0; n < frames; ++n) {
    const auto i = static_cast<std::int64_t>(v.pos >> 32);
    if (!v.loop && i >= v.frames) {
      c.state.store(Control::Ended, std::memory_order_release);
      return;
    }
    if (v.sourceEnd >= 0 && i >= v.sourceEnd && v.reader.failed()) {
      c.problem = v.reader.problem();
      c.state.store(Control::Failed, std::memory_order_release);
      return;
    }
    if (i + half >= v.first + static_cast<std::int64_t>(v.count)) v.refill(i - half + 1);
    const float* w = v.window.data() + static_cast<std::size_t>(i - half + 1 - v.first) * ch;
    float l, r;
    if (k.identity) {
      l = w[static_cast<std::size_t>(half - 1) * ch];
      r = w[static_cast<std::size_t>(half - 1) * ch + ch - 1];
    } else {
      const auto phase = static_cast<std::uint32_t>(
          ((v.pos & 0xFFFFFFFFu) + (1u << (31 - kPhaseBits))) >> (32 - kPhaseBits));
      const float* h = k.row(phase);
      l = 0;
      r = 0;
      if (ch == 1) {
        for (int t = 0; t < taps; ++t) l += h[t] * w[t];
        r = l;
      } else {
        for (int t = 0; t < taps; ++t) {
          l += h[t] * w[2 * t];
          r += h[t] * w[2 * t + 1];
        }
      }
    }
    const float g = from + glide * static_cast<float>(n);
    float* o = out + n * outCh;
    if (outCh == 1) {
      o[0] += g * 0.5f * (l + r);
    } else {
      o[0] += g * l;
      o[1] += g * r;
    }
    v.pos += v.step;
  }
}

void Mixer::mix(float* out, std::size_t frames) {
  admit();
  std::fill(out, out + frames * static_cast<std::size_t>(channels_), 0.0f);
  for (auto& v : playing_)
    if (!v->control->paused.load(std::memory_order_relaxed)) mixVoice(*v, out, frames);
}

void Mixer::mix(std::int16_t* out, std::size_t frames) {
  const auto ch = static_cast<std::size_t>(channels_);
  while (frames > 0) {
    const std::size_t n = std::min(frames, kSliceFrames);
    mix(slice_.data(), n);
    for (std::size_t i = 0; i < n * ch; ++i)
      out[i] = static_cast<std::int16_t>(
          std::lrint(std::clamp(slice_[i] * 32768.0f, -32768.0f, 32767.0f)));
    out += n * ch;
    frames -= n;
  }
}

}  // namespace engine
