// Frame times gathered for `--stats`: per scene, reported at exit as median and 99th percentile,
// so a slow level shows up on its own instead of being averaged away by a fast menu.
#pragma once

#include <string>
#include <vector>

namespace app {

class FrameStats {
 public:
  void add(const std::string& scene, double milliseconds);
  // From the window being asked for to the first frame shown; reported when set.
  void setStartToFirstFrame(double milliseconds) { startToFirstFrame_ = milliseconds; }

  struct Row {
    std::string scene;
    int frames = 0;
    double median = 0.0;
    double p99 = 0.0;
  };
  // One row per scene, by name.
  std::vector<Row> rows() const;
  // A table for the console: one line per scene, times in milliseconds, then start-up time and
  // the process's peak memory.
  std::string report() const;

 private:
  struct Scene {
    std::string name;
    std::vector<float> times;
  };
  std::vector<Scene> scenes_;
  double startToFirstFrame_ = -1.0;
};

}  // namespace app
