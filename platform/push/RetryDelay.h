// How long to wait before trying a refused or failed call again: the first pause, doubled on
// each refusal in a row up to a ceiling, and spread by chance so many games that lost the same
// server do not all come back in the same second.
#pragma once

#include <chrono>
#include <random>

namespace platform {

class RetryDelay {
 public:
  RetryDelay(std::chrono::milliseconds first, std::chrono::milliseconds ceiling);

  // One more refusal in a row.
  void refused() { ++refusals_; }
  // The call went through: the next refusal starts again from the first pause.
  void reset() { refusals_ = 0; }
  int refusals() const { return refusals_; }

  // No pause before any refusal; then first, 2 x first, 4 x first ... never above the ceiling,
  // each between three quarters and the whole of its step.
  std::chrono::milliseconds pause();

 private:
  std::chrono::milliseconds first_;
  std::chrono::milliseconds ceiling_;
  int refusals_ = 0;
  std::minstd_rand chance_;
};

}  // namespace platform
