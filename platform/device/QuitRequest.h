// The app's way out: game code asks for it (the exit pop-up's yes), the frame loop ends after
// the frame in which it was asked and the process exits with the code given.
#pragma once

#include <atomic>

namespace platform::device {

class QuitRequest {
 public:
  // The first request's code counts; later ones change nothing.
  void request(int exitCode = 0) {
    int expected = kNone;
    code_.compare_exchange_strong(expected, exitCode);
  }
  bool requested() const { return code_.load() != kNone; }
  int exitCode() const { return requested() ? code_.load() : 0; }

 private:
  static constexpr int kNone = -1000000;
  std::atomic<int> code_{kNone};
};

}  // namespace platform::device
