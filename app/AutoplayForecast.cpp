// The bot's forecast of a target's motion. A player learns a moving target by watching it: a
// car keeps its speed, a balloon or a slider comes back the same way each round, and a shot is
// only sure once the motion has been seen whole. Positions are compared within a small
// tolerance, because a motion tweened on frame time repeats to the frame but not to the bit.
#include "app/AutoplayForecast.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace app {

namespace {

constexpr std::size_t kKept = 1800;  // thirty seconds of sightings
constexpr int kMinPeriod = 30;
constexpr int kOverlap = 90;      // frames that must repeat before a period counts
constexpr int kSearchEvery = 10;  // frames between searches while no period is known
constexpr float kSame = 0.08f;    // positions this close are the same place
constexpr float kStill = 1e-3f;   // moved less than this over the last frames: standing
constexpr float kSteady = 2e-3f;  // velocity change per frame still read as steady
constexpr int kStillFrames = 30;
constexpr int kSteadyNeeded = 10;

}  // namespace

void AutoplayForecast::observe(const glm::vec3& position) {
  if (!seen_.empty() && glm::length(position - seen_[0]) > kStill) everMoved_ = true;
  if (seen_.size() >= 2) {
    const glm::vec3 v0 = position - seen_[0];
    const glm::vec3 v1 = seen_[0] - seen_[1];
    if (glm::length(v0 - v1) > kSteady) changed_ = true;
  }
  seen_.push_front(position);
  if (seen_.size() > kKept) seen_.pop_back();
  findPeriod();
}

bool AutoplayForecast::moving() const {
  const std::size_t n = std::min<std::size_t>(seen_.size(), kStillFrames);
  for (std::size_t j = 1; j < n; ++j)
    if (glm::length(seen_[j] - seen_[0]) > kStill) return true;
  return false;
}

int AutoplayForecast::steadyFrames() const {
  if (seen_.size() < 3) return 0;
  const glm::vec3 v = seen_[0] - seen_[1];
  int n = 0;
  for (std::size_t j = 1; j + 1 < seen_.size(); ++j, ++n)
    if (glm::length((seen_[j] - seen_[j + 1]) - v) > kSteady) break;
  return n;
}

bool AutoplayForecast::repeatsWith(int lag) const {
  const auto need = static_cast<std::size_t>(lag + kOverlap);
  if (seen_.size() < need) return false;
  for (int j = 0; j < kOverlap; ++j)
    if (glm::length(seen_[static_cast<std::size_t>(j)] - seen_[static_cast<std::size_t>(j + lag)]) >
        kSame)
      return false;
  // A target waiting at a stop repeats any short lag; the window must hold some motion.
  for (std::size_t j = 1; j < need; ++j)
    if (glm::length(seen_[j] - seen_[0]) > 4 * kSame) return true;
  return false;
}

void AutoplayForecast::findPeriod() {
  if (period_ > 0) {
    const auto p = static_cast<std::size_t>(period_);
    if (seen_.size() > p && glm::length(seen_[0] - seen_[p]) <= kSame) return;
    period_ = 0;  // it left its round (a balloon hit and floating away)
  }
  if (++sinceSearch_ < kSearchEvery) return;
  sinceSearch_ = 0;
  const int longest = static_cast<int>(seen_.size()) - kOverlap;
  for (int lag = kMinPeriod; lag <= longest; ++lag)
    if (repeatsWith(lag)) {
      period_ = lag;
      return;
    }
}

glm::vec3 AutoplayForecast::at(int framesAhead) const {
  if (seen_.empty()) return glm::vec3(0.0f);
  const glm::vec3 p0 = seen_[0];
  if (framesAhead <= 0 || !moving()) return p0;
  if (period_ > 0) {
    // The same place one or more rounds ago.
    const int rounds = (framesAhead + period_ - 1) / period_;
    const auto j = static_cast<std::size_t>(rounds * period_ - framesAhead);
    if (j < seen_.size()) return seen_[j];
  }
  if (seen_.size() < 3) return p0;
  const glm::vec3 v = p0 - seen_[1];
  const auto k = static_cast<float>(framesAhead);
  if (steadyFrames() >= kSteadyNeeded) return p0 + v * k;
  const glm::vec3 acc = p0 - 2.0f * seen_[1] + seen_[2];
  return p0 + v * k + acc * (k * (k + 1) / 2.0f);
}

bool AutoplayForecast::sure(int framesAhead) const {
  if (seen_.size() < 3) return false;
  if (!everMoved_ || period_ > 0) return true;
  // One velocity since it was first seen: a vehicle on its way.
  return !changed_ && steadyFrames() >= std::min(framesAhead, kSteadyNeeded);
}

}  // namespace app
