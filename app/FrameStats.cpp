/*
 * Collects frame times in one bucket per scene and turns them into a console table on request. The
 * bucket of the scene being played stays last, so add() normally just appends to it. Percentiles
 * are worked out on copies, so a report can be taken mid-run and more frames added after it. Every
 * time is kept, so memory grows with the length of the run.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#if !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#endif

namespace app {

namespace {

// Nearest rank: the smallest time that at least `fraction` of the frames do not exceed.
double percentile(std::vector<float> times, double fraction) {
  if (times.empty()) return 0.0;
  // With 5 frames the median has rank ceil(2.5) = 3, so index 2; with 10 frames p99 has rank 10,
  // the slowest frame.
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * double(times.size())));
  const std::size_t index = rank == 0 ? 0 : std::min(rank, times.size()) - 1;
  // Reorders the vector, which is why times is taken by value.
  std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(index), times.end());
  return times[index];
}

}  // namespace

void FrameStats::add(const std::string& scene, double milliseconds) {
  if (scenes_.empty() || scenes_.back().name != scene) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [&](const Scene& s) { return s.name == scene; });
    if (it == scenes_.end()) {
      scenes_.push_back({scene, {}});
      scenes_.back().times.reserve(4096);
    } else {
      // Keep the current scene last, so the common case is one comparison per frame.
      std::rotate(it, it + 1, scenes_.end());
    }
  }
  scenes_.back().times.push_back(static_cast<float>(milliseconds));
}

std::vector<FrameStats::Row> FrameStats::rows() const {
  std::vector<Row> out;
  for (const Scene& s : scenes_) {
    out.push_back(
        {s.name, int(s.times.size()), percentile(s.times, 0.5), percentile(s.times, 0.99)});
  }
  // scenes_ is ordered by latest use, not by name.
  std::sort(out.begin(), out.end(), [](const Row& a, const Row& b) { return a.scene < b.scene; });
  return out;
}

std::string FrameStats::report() const {
  std::string text = "frame times (ms)\n";
  char line[256];
  std::snprintf(line, sizeof line, "  %-24s %8s %8s %8s\n", "scene", "frames", "median", "p99");
  text += line;
  for (const Row& r : rows()) {
    std::snprintf(line, sizeof line, "  %-24s %8d %8.2f %8.2f\n", r.scene.c_str(), r.frames,
                  r.median, r.p99);
    text += line;
  }
  // Stays at -1 until it is set, and then the line is left out.
  if (startToFirstFrame_ >= 0.0) {
    std::snprintf(line, sizeof line, "  start to first frame: %.0f ms\n", startToFirstFrame_);
    text += line;
  }
#if !defined(__EMSCRIPTEN__)
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) {
    // Linux gives ru_maxrss in kilobytes.
    std::snprintf(line, sizeof line, "  peak memory: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    text += line;
  }
#endif
  return text;
}

}  // namespace app
