// A session clock whose time moves only when a flow pauses: every pause returns at once and is
// recorded, so that tests of pacing assert the pauses instead of waiting through them.
#pragma once

#include <mutex>
#include <vector>

#include "base/SessionClock.h"

namespace quillon::testing {

class FakeClock final : public SessionClock {
 public:
  Clock::time_point Now() override {
    std::lock_guard lock(lock_);
    return now_;
  }
  void SleepUntil(Clock::time_point deadline) override {
    std::lock_guard lock(lock_);
    if (deadline > now_) {
      pauses_.push_back(std::chrono::duration_cast<Millis>(deadline - now_));
      now_ = deadline;
    }
  }

  // Every pause so far, in the order they were taken.
  std::vector<Millis> Pauses() {
    std::lock_guard lock(lock_);
    return pauses_;
  }
  // Pauses of exactly this length.
  int PausesOf(Millis length) {
    std::lock_guard lock(lock_);
    int count = 0;
    for (const Millis pause : pauses_) count += pause == length ? 1 : 0;
    return count;
  }

 private:
  std::mutex lock_;
  Clock::time_point now_{};
  std::vector<Millis> pauses_;
};

}  // namespace quillon::testing
